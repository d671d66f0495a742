#include "ComfortSettings.h"

#include "ZoomSteps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <cmath>

namespace brev::ui {

namespace {

const QString kZoomKey = QStringLiteral("zoom");
const QString kThemeKey = QStringLiteral("theme");

// brev.conf is "key=value" lines in UTF-8. QSettings's own INI reader would take a file of any
// size and any encoding; this one reads at most MaxFileSize bytes and only lines it knows.
bool ReadConf(QIODevice& device, QSettings::SettingsMap& map)
{
    const QByteArray bytes = device.read(ComfortSettings::MaxFileSize + 1);
    if (bytes.size() > ComfortSettings::MaxFileSize)
        return false;
    for (const QByteArray& rawLine : bytes.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        const qsizetype eq = line.indexOf('=');
        if (line.isEmpty() || line.startsWith('#') || eq <= 0)
            continue;
        const QString key = QString::fromUtf8(line.left(eq).trimmed());
        if (key == kZoomKey || key == kThemeKey)
            map.insert(key, QString::fromUtf8(line.mid(eq + 1).trimmed()));
    }
    return true;
}

bool WriteConf(QIODevice& device, const QSettings::SettingsMap& map)
{
    QByteArray bytes;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        bytes += it.key().toUtf8() + '=' + it.value().toString().toUtf8() + '\n';
    return device.write(bytes) == bytes.size();
}

QSettings::Format ConfFormat()
{
    static const QSettings::Format format
        = QSettings::registerFormat(QStringLiteral("conf"), ReadConf, WriteConf, Qt::CaseSensitive);
    return format;
}

double ParseZoom(const QString& text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value) || value < ZoomSteps::Min || value > ZoomSteps::Max)
        return ComfortSettings::DefaultZoom;
    return ZoomSteps::Nearest(value);
}

ThemeChoice ParseTheme(const QString& text)
{
    if (text == u"light")
        return ThemeChoice::Light;
    if (text == u"dark")
        return ThemeChoice::Dark;
    return ThemeChoice::System;
}

} // namespace

QString ThemeChoiceName(ThemeChoice choice)
{
    switch (choice) {
    case ThemeChoice::Light:
        return QStringLiteral("light");
    case ThemeChoice::Dark:
        return QStringLiteral("dark");
    case ThemeChoice::System:
        break;
    }
    return QStringLiteral("system");
}

QString ComfortSettings::FilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/brev/brev.conf");
}

ComfortSettings ComfortSettings::Load(const QString& path)
{
    ComfortSettings settings;
    const QFileInfo info(path);
    // Only a plain file of ours: not a link to somewhere else, a device or a folder.
    if (info.isSymLink() || !info.isFile() || info.size() > MaxFileSize)
        return settings;
    const QSettings conf(path, ConfFormat());
    if (conf.status() != QSettings::NoError)
        return settings;
    settings.zoom = ParseZoom(conf.value(kZoomKey).toString());
    settings.theme = ParseTheme(conf.value(kThemeKey).toString());
    return settings;
}

bool ComfortSettings::Save(const QString& path) const
{
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        return false;
    // QSettings writes through QSaveFile, which follows a link to its target: the link goes
    // first, so the new file takes its place. Whatever else stands there is left alone.
    if (info.isSymLink())
        QFile::remove(path);
    else if (info.exists() && !info.isFile())
        return false;
    QSettings conf(path, ConfFormat());
    conf.setAtomicSyncRequired(true);
    conf.clear();
    conf.setValue(kZoomKey, QString::number(zoom, 'g', 6));
    conf.setValue(kThemeKey, ThemeChoiceName(theme));
    conf.sync();
    return conf.status() == QSettings::NoError;
}

} // namespace brev::ui
