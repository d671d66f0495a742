/*
 * Checks which environment variables WebEngineEnvironment asks to set for a given environment and
 * user. The function gets the current variables and a root flag as arguments and returns a map, so
 * the cases run without touching the process's own environment. Each case compares the whole map,
 * so a superfluous variable fails as much as a missing one. The expected maps are mostly built by
 * laying a case's own variables over the software compositing pair.
 */
#include "ui/WebEngineEnvironment.h"

#include <gtest/gtest.h>

#include <string>

namespace brev::ui {
namespace {

// One call and its answer: current and root go in, and expected must come out. A variable the user
// has already set appears in expected only if its value has to change, as with the Chromium flags,
// which are merged.
struct EnvCase {
    const char* name;
    Environment current;
    bool root;
    Environment expected; // exactly the variables to set
};

// The pair expected unless BREV_OPENGL turns it off or the user has set one of the two. In that
// last case only the other one is due, so those cases spell out their maps instead of using this
// constant.
const Environment Software { { "QT_QUICK_BACKEND", "software" }, { "QT_XCB_GL_INTEGRATION", "none" } };

// Takes env by value, so the shared Software map stays unchanged. A key present in both maps ends
// up with the value from more.
Environment With(Environment env, const Environment& more)
{
    for (auto it = more.cbegin(); it != more.cend(); ++it)
        env.insert(it.key(), it.value());
    return env;
}

class WebEngineEnvironmentTest : public ::testing::TestWithParam<EnvCase> { };

TEST_P(WebEngineEnvironmentTest, SetsOnlyWhatIsMissing)
{
    const EnvCase& c = GetParam();
    const Environment got = WebEngineEnvironment(c.current, c.root);
    // The lambda runs only when the comparison fails and then lists the returned variables, one
    // name=value pair on each line.
    EXPECT_EQ(got, c.expected) << [&] {
        std::string s;
        for (auto it = got.cbegin(); it != got.cend(); ++it)
            s += it.key().toStdString() + "=" + it.value().toStdString() + "\n";
        return s;
    }();
}

// The flag --no-zygote is expected exactly where the sandbox is off: for root, with the sandbox
// variable present, or with --no-sandbox among the user's flags. Chromium refuses to drop the
// zygote while the sandbox is on. The user's flag has to match as a whole word, so
// --no-sandbox-for-x does not count. For BREV_OPENGL, "0" and an empty value mean off. BREV_DEBUG,
// set to "1" or "yes", removes --log-level=3 and nothing else. The user's flags are trimmed before
// they are appended.
INSTANTIATE_TEST_SUITE_P(WebEngine, WebEngineEnvironmentTest,
    ::testing::Values(
        // A user's desktop: software compositing, Chromium quiet, the sandbox and the zygote kept.
        EnvCase { "User", {}, false,
            With(Software,
                { { "QTWEBENGINE_CHROMIUM_FLAGS", "--js-flags=--jitless,--no-expose-wasm --log-level=3" } }) },
        EnvCase { "Root", {}, true,
            With(Software,
                { { "QTWEBENGINE_DISABLE_SANDBOX", "1" },
                    { "QTWEBENGINE_CHROMIUM_FLAGS",
                        "--no-zygote --js-flags=--jitless,--no-expose-wasm --log-level=3" } }) },
        // Qt WebEngine turns the sandbox off when its variable is set at all, "0" included.
        EnvCase { "SandboxOffByVariable", { { "QTWEBENGINE_DISABLE_SANDBOX", "0" } }, false,
            With(Software,
                { { "QTWEBENGINE_CHROMIUM_FLAGS",
                    "--no-zygote --js-flags=--jitless,--no-expose-wasm --log-level=3" } }) },
        EnvCase { "RootWithOwnSandboxVariable", { { "QTWEBENGINE_DISABLE_SANDBOX", "yes" } }, true,
            With(Software,
                { { "QTWEBENGINE_CHROMIUM_FLAGS",
                    "--no-zygote --js-flags=--jitless,--no-expose-wasm --log-level=3" } }) },
        // The user's own flags come last, so a flag of theirs wins over ours.
        EnvCase { "OwnFlagsWin", { { "QTWEBENGINE_CHROMIUM_FLAGS", " --no-sandbox --log-level=0 " } }, false,
            With(Software,
                { { "QTWEBENGINE_CHROMIUM_FLAGS",
                    "--no-zygote --js-flags=--jitless,--no-expose-wasm --log-level=3 --no-sandbox --log-level=0" } }) },
        EnvCase { "NoSandboxInsideAnotherFlag", { { "QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox-for-x" } }, false,
            With(Software,
                { { "QTWEBENGINE_CHROMIUM_FLAGS",
                    "--js-flags=--jitless,--no-expose-wasm --log-level=3 --no-sandbox-for-x" } }) },
        // Back to OpenGL: nothing about compositing is set.
        EnvCase { "OpenGL", { { "BREV_OPENGL", "1" } }, false,
            { { "QTWEBENGINE_CHROMIUM_FLAGS", "--js-flags=--jitless,--no-expose-wasm --log-level=3" } } },
        EnvCase { "OpenGLZeroIsOff", { { "BREV_OPENGL", "0" } }, false,
            With(Software,
                { { "QTWEBENGINE_CHROMIUM_FLAGS", "--js-flags=--jitless,--no-expose-wasm --log-level=3" } }) },
        EnvCase { "OpenGLEmptyIsOff", { { "BREV_OPENGL", "" } }, false,
            With(Software,
                { { "QTWEBENGINE_CHROMIUM_FLAGS", "--js-flags=--jitless,--no-expose-wasm --log-level=3" } }) },
        // A developer's run keeps every log line; the user's flags still come last.
        EnvCase { "Debug", { { "BREV_DEBUG", "1" } }, false,
            With(Software, { { "QTWEBENGINE_CHROMIUM_FLAGS", "--js-flags=--jitless,--no-expose-wasm" } }) },
        EnvCase { "DebugWithOwnFlags", { { "BREV_DEBUG", "1" }, { "QTWEBENGINE_CHROMIUM_FLAGS", "--foo" } }, false,
            With(Software, { { "QTWEBENGINE_CHROMIUM_FLAGS", "--js-flags=--jitless,--no-expose-wasm --foo" } }) },
        EnvCase { "DebugAsRoot", { { "BREV_DEBUG", "yes" } }, true,
            With(Software,
                { { "QTWEBENGINE_DISABLE_SANDBOX", "1" },
                    { "QTWEBENGINE_CHROMIUM_FLAGS", "--no-zygote --js-flags=--jitless,--no-expose-wasm" } }) },
        // A backend the user chose stays theirs.
        EnvCase { "OwnQuickBackend", { { "QT_QUICK_BACKEND", "rhi" }, { "BREV_DEBUG", "1" } }, false,
            { { "QT_XCB_GL_INTEGRATION", "none" },
                { "QTWEBENGINE_CHROMIUM_FLAGS", "--js-flags=--jitless,--no-expose-wasm" } } },
        EnvCase { "OwnGLIntegration", { { "QT_XCB_GL_INTEGRATION", "xcb_egl" }, { "BREV_DEBUG", "1" } }, false,
            { { "QT_QUICK_BACKEND", "software" },
                { "QTWEBENGINE_CHROMIUM_FLAGS", "--js-flags=--jitless,--no-expose-wasm" } } }),
    [](const ::testing::TestParamInfo<EnvCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace brev::ui
