/*
 * Checks app::HandleArguments in process: what it returns, what it prints, and which directory and
 * start request it leaves. An empty result means that the program should go on starting, and a
 * number is the exit code to end with. The current directory belongs to the whole process, so the
 * fixture records it and puts it back after each call.
 */
#include "app/CommandLine.h"
#include "brev/Version.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace brev {
namespace {

struct Outcome {
    std::optional<int> code;
    int argc;
    std::string out;
    std::string err;
    QString directory; // the current directory afterwards
};

class BrevCommandLine : public ::testing::Test {
protected:
    // Restores the directory even when an ASSERT leaves a test early. It also runs before dir_ is
    // destroyed, so the temporary folder is not current when it is removed.
    ~BrevCommandLine() override { QDir::setCurrent(cwd_); }

    Outcome Handle(std::vector<std::string> args)
    {
        // The program name goes in before any pointer is taken, since inserting moves the strings.
        // As in main, argv ends with a null that argc does not count.
        args.insert(args.begin(), "brev");
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        int argc = int(args.size());
        std::ostringstream out, err;
        // A braced list is evaluated left to right, so argc, the streams and the directory are
        // read after the call has changed them.
        Outcome o { app::HandleArguments(argc, argv.data(), out, err), argc, out.str(), err.str(),
            QDir::currentPath() };
        QDir::setCurrent(cwd_);
        return o;
    }

    QTemporaryDir dir_;
    QString cwd_ = QDir::currentPath();
};

TEST_F(BrevCommandLine, DirectoryOrDashCStartsThereAndQtSeesNoArguments)
{
    const std::string dir = dir_.path().toStdString();
    const std::vector<std::string> forms[] = { { dir }, { "-C", dir }, { "--", dir } };
    for (const auto& args : forms) {
        const Outcome o = Handle(args);
        EXPECT_FALSE(o.code.has_value()) << args.front();
        EXPECT_EQ(o.argc, 1) << args.front();
        // The canonical path is compared because the current directory comes back with links
        // resolved, and the temporary folder may be reached through one.
        EXPECT_EQ(o.directory, QDir(dir_.path()).canonicalPath()) << args.front();
        EXPECT_TRUE(o.out.empty() && o.err.empty()) << o.err;
    }
    const Outcome none = Handle({});
    EXPECT_FALSE(none.code.has_value());
    EXPECT_EQ(none.directory, cwd_);

    // A relative directory is taken from the directory brev was started in.
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("-dict")));
    // Holds for the next call alone, as Handle goes back to cwd_ afterwards.
    QDir::setCurrent(dir_.path());
    const Outcome relative = Handle({ "--", "-dict" });
    EXPECT_FALSE(relative.code.has_value()) << relative.err;
    EXPECT_EQ(relative.directory, QDir(dir_.path()).canonicalPath() + QStringLiteral("/-dict"));
}

TEST_F(BrevCommandLine, HelpAndVersionAnswerWithoutChangingDirectory)
{
    const std::string dir = dir_.path().toStdString();
    const Outcome help = Handle({ "-C", dir, "--help" });
    EXPECT_EQ(help.code, 0);
    EXPECT_EQ(help.out, app::UsageText());
    EXPECT_EQ(help.directory, cwd_);
    EXPECT_NE(help.out.find("brev -C DIR"), std::string::npos);

    // The directory does not exist, yet the version is printed with code 0: the answer comes
    // before any attempt to enter it.
    const Outcome version = Handle({ "/nonexistent", "--version" });
    EXPECT_EQ(version.code, 0);
    EXPECT_EQ(version.out, std::string("brev ") + Version + "\n");
    EXPECT_TRUE(version.err.empty());
}

TEST_F(BrevCommandLine, MissingDirectoryExitsTwoAndBadUsageSixtyFour)
{
    const Outcome missing = Handle({ dir_.filePath(QStringLiteral("absent")).toStdString() });
    EXPECT_EQ(missing.code, 2);
    EXPECT_EQ(missing.directory, cwd_);
    EXPECT_NE(missing.err.find("brev: cannot open the directory "), std::string::npos) << missing.err;
    EXPECT_NE(missing.err.find("absent: No such file or directory"), std::string::npos) << missing.err;
    EXPECT_TRUE(missing.out.empty());

    const std::string dir = dir_.path().toStdString();
    // Covers a missing value, unknown options (Qt's own -platform among them), two directories in
    // either form, a repeated --lookup, and two lookup sources at once.
    const std::vector<std::string> bad[]
        = { { "-C" }, { "--bogus" }, { "-platform", "xcb" }, { dir, dir }, { "-C", dir, dir }, { "--lookup" },
              { "--lookup", "a", "--lookup", "b" }, { "--lookup-selection", "--lookup-clipboard" } };
    for (const auto& args : bad) {
        const Outcome o = Handle(args);
        EXPECT_EQ(o.code, 64) << args.front();
        EXPECT_EQ(o.directory, cwd_) << args.front();
        EXPECT_NE(o.err.find("usage: brev"), std::string::npos) << args.front();
    }
}

TEST_F(BrevCommandLine, LookupOptionsFillTheRequestWithTheDirectoryAnywhere)
{
    using Kind = app::StartRequest::Kind;
    const std::string dir = dir_.path().toStdString();
    const struct {
        std::vector<std::string> args;
        Kind kind;
        std::string word;
    } cases[] = {
        { { "-C", dir }, Kind::Show, "" },
        { { "--lookup", "автобус", "-C", dir }, Kind::LookUp, "автобус" },
        // The word is taken as it stands, even when it looks like an option.
        { { dir, "--lookup", "--version" }, Kind::LookUp, "--version" },
        { { "--lookup-selection", dir }, Kind::LookUpSelection, "" },
        { { "-C", dir, "--lookup-clipboard" }, Kind::LookUpClipboard, "" },
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), "brev");
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        int argc = int(args.size());
        std::ostringstream out, err;
        app::StartRequest request;
        // Left over on purpose: the cases that expect an empty word fail unless HandleArguments
        // clears it.
        request.word = "stale";
        EXPECT_FALSE(app::HandleArguments(argc, argv.data(), out, err, &request).has_value()) << err.str();
        EXPECT_EQ(QDir::currentPath(), QDir(dir_.path()).canonicalPath());
        // Without this the next case would start in the expected directory and pass even if its
        // own directory were ignored.
        QDir::setCurrent(cwd_);
        EXPECT_EQ(request.kind, c.kind) << c.args.front();
        EXPECT_EQ(request.word, c.word) << c.args.front();
    }
}

} // namespace
} // namespace brev
