#include "WebEngineEnvironment.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QProcessEnvironment>

#include <unistd.h>

namespace brev::ui {

namespace {

constexpr char SandboxVariable[] = "QTWEBENGINE_DISABLE_SANDBOX";
constexpr char ChromiumFlagsVariable[] = "QTWEBENGINE_CHROMIUM_FLAGS";

bool IsSet(const Environment& env, const char* name)
{
    return env.contains(QByteArray(name));
}

// Qt WebEngine turns the sandbox off when its variable is set at all, or on Chromium's own switch.
bool SandboxOff(const Environment& env)
{
    return IsSet(env, SandboxVariable)
        || env.value(ChromiumFlagsVariable).split(' ').contains(QByteArrayLiteral("--no-sandbox"));
}

// What Qt and Qt WebEngine say, as warnings, when they find no OpenGL: expected on the software
// path, which is chosen so.
bool ExpectedWithoutOpenGL(const QString& message)
{
    return message
        == QLatin1String("QXcbIntegration: Cannot create platform OpenGL context, neither GLX nor EGL are "
                         "enabled")
        || message == QLatin1String("No suitable graphics backend found");
}

QtMessageHandler& PreviousHandler()
{
    static QtMessageHandler handler = nullptr;
    return handler;
}

void QuietHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg && ExpectedWithoutOpenGL(message.trimmed()))
        return;
    PreviousHandler()(type, context, message);
}

Environment ProcessEnvironment()
{
    Environment env;
    const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
    for (const QString& name : system.keys())
        env.insert(name.toLocal8Bit(), system.value(name).toLocal8Bit());
    return env;
}

} // namespace

bool SwitchIsOn(const Environment& env, const char* name)
{
    const QByteArray value = env.value(QByteArray(name));
    return !value.isEmpty() && value != "0";
}

bool UsesOpenGL(const Environment& env)
{
    return SwitchIsOn(env, OpenGLVariable);
}

Environment WebEngineEnvironment(const Environment& current, bool runningAsRoot)
{
    Environment result;
    Environment after = current;
    const auto setUnlessSet = [&](const char* name, const QByteArray& value) {
        if (!IsSet(current, name)) {
            result.insert(QByteArray(name), value);
            after.insert(QByteArray(name), value);
        }
    };
    if (runningAsRoot)
        setUnlessSet(SandboxVariable, "1");
    if (!UsesOpenGL(current)) {
        setUnlessSet("QT_QUICK_BACKEND", "software");
        setUnlessSet("QT_XCB_GL_INTEGRATION", "none");
    }

    QByteArrayList flags;
    // Without the sandbox the zygote only delays the first renderer and keeps a process alive.
    if (SandboxOff(after))
        flags << "--no-zygote";
    // The pages' only script folds sections; V8 without its compilers saves a few MiB per process.
    // Without its compilers V8 has no WebAssembly either, and says so on every start unless told
    // (Chromium splits this switch's value at commas).
    flags << "--js-flags=--jitless,--no-expose-wasm";
    if (!SwitchIsOn(current, DebugVariable))
        flags << "--log-level=3";
    const QByteArray own = current.value(ChromiumFlagsVariable).trimmed();
    if (!own.isEmpty())
        flags << own;
    const QByteArray joined = flags.join(' ');
    if (joined != current.value(ChromiumFlagsVariable))
        result.insert(ChromiumFlagsVariable, joined);
    return result;
}

bool PrepareWebEngineEnvironment()
{
    const Environment current = ProcessEnvironment();
    const bool root = ::geteuid() == 0;
    const Environment wanted = WebEngineEnvironment(current, root);
    for (auto it = wanted.cbegin(); it != wanted.cend(); ++it)
        qputenv(it.key().constData(), it.value());
    if (UsesOpenGL(current))
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // A desktop program says nothing while all is well: Qt WebEngine's start-up report and its
    // notes go; warnings stay. Rules in QT_LOGGING_RULES still win over these.
    if (!SwitchIsOn(current, DebugVariable)) {
        QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false\n"
                                                        "default.info=false"));
        if (!UsesOpenGL(current))
            PreviousHandler() = qInstallMessageHandler(QuietHandler);
    }
    return root;
}

} // namespace brev::ui
