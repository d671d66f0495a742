#pragma once

#include <QByteArray>
#include <QMap>

namespace brev::ui {

// Environment variables by name, as the process sees them.
using Environment = QMap<QByteArray, QByteArray>;

// Variables read here: a developer's switch that brings back every log line of Qt and Qt WebEngine,
// and the user's way back to the OpenGL compositing path.
inline constexpr char DebugVariable[] = "BREV_DEBUG";
inline constexpr char OpenGLVariable[] = "BREV_OPENGL";

// A switch counts as on when it is set to anything but empty or "0".
bool SwitchIsOn(const Environment& env, const char* name);

// The variables to set before Qt WebEngine starts, given the current environment:
// - as root, the sandbox off (it cannot run there);
// - unless BREV_OPENGL is on, Qt Quick and the X platform in software, so the article view
//   composites without OpenGL and Chromium starts no GPU command buffers (no GPU here, and Mesa's
//   software GL costs memory and time);
// - Chromium's flags: no zygote where the sandbox is off anyway, V8 without its JIT compilers, and,
//   unless BREV_DEBUG is on, no logging below fatal; a user's own QTWEBENGINE_CHROMIUM_FLAGS come after ours, so they
//   win.
// A variable the user has set already keeps its value.
Environment WebEngineEnvironment(const Environment& current, bool runningAsRoot);

// Whether the article view composites through OpenGL, which wants contexts shared across threads.
bool UsesOpenGL(const Environment& env);

// Sets the process's environment from WebEngineEnvironment, the application attributes Qt WebEngine
// needs, and (unless BREV_DEBUG is on) quiets Qt's informational log lines. Runs before the
// application object exists. True when the sandbox is off because the process runs as root.
bool PrepareWebEngineEnvironment();

} // namespace brev::ui
