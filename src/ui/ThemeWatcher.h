#pragma once

#include "ComfortSettings.h"

#include <QDBusMessage>
#include <QObject>

#include <optional>

namespace brev::ui {

// Whether the article should be dark: the user's choice, and for "system" the desktop's colour
// scheme as the XDG desktop portal tells it (org.freedesktop.appearance color-scheme, read at
// start and followed as it changes), else the application palette's window colour.
class ThemeWatcher : public QObject {
    Q_OBJECT
public:
    explicit ThemeWatcher(QObject* parent = nullptr);

    void SetChoice(ThemeChoice choice);
    ThemeChoice Choice() const { return choice_; }
    bool Dark() const { return dark_; }

    // The portal's color-scheme values.
    enum PortalScheme : uint { NoPreference = 0, PreferDark = 1, PreferLight = 2 };

signals:
    // Dark() changed.
    void DarkChanged(bool dark);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

public slots:
    // The portal's SettingChanged(namespace, key, value); QtDBus delivers only to public slots.
    void OnSettingChanged(const QDBusMessage& message);

private:
    void AskPortal(bool oldMethod);
    void SetPortalScheme(std::optional<uint> scheme);
    void Update();

    ThemeChoice choice_ = ThemeChoice::System;
    std::optional<uint> portalScheme_;
    bool dark_ = false;
};

} // namespace brev::ui
