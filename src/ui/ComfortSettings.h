#pragma once

#include <QString>

namespace brev::ui {

// How the article is coloured: as the desktop is, or always light, or always dark.
enum class ThemeChoice { System, Light, Dark };

// The reader's choices that outlive a run: the article's zoom and its colour theme, kept in
// brev.conf in the XDG configuration folder (~/.config/brev/). A file that is damaged, foreign,
// huge or out of range gives the defaults, silently: a settings file is never worth a message.
struct ComfortSettings {
    static constexpr double DefaultZoom = 1.0;
    // Anything bigger than this is not a file we wrote.
    static constexpr qint64 MaxFileSize = qint64 { 64 } * 1024;

    double zoom = DefaultZoom;
    ThemeChoice theme = ThemeChoice::System;

    // $XDG_CONFIG_HOME/brev/brev.conf, ~/.config/brev/brev.conf without it.
    static QString FilePath();

    static ComfortSettings Load(const QString& path = FilePath());
    // Replaces the file as a whole (a reader never sees half of it) and never writes through a
    // symbolic link placed where the file should be: the link itself is replaced. False when the
    // file could not be written; the caller goes on with the values it has.
    bool Save(const QString& path = FilePath()) const;

    bool operator==(const ComfortSettings&) const = default;
};

QString ThemeChoiceName(ThemeChoice choice);

} // namespace brev::ui
