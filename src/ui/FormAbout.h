#pragma once

#include <QDialog>
#include <QString>
#include <QUrl>

class QKeyEvent;
class QLabel;
class QPushButton;

namespace brev::ui {

// The program's website, a build setting (BREV_WEBSITE_URL), and the domain the About box shows.
QUrl WebsiteUrl();
QString WebsiteDomain();

// The About box: a fixed-size modal dialog naming the program, its version, edition and makers,
// with one button that opens the website. Created for each showing and destroyed when closed.
class TAbout1 final : public QDialog {
    Q_OBJECT

public:
    explicit TAbout1(QWidget* parent = nullptr);

    QLabel* Label1;
    QLabel* Label2;
    QPushButton* Button1;
    QLabel* Label4;
    QLabel* Label3;

    // Opens the website with the desktop's default handler; the dialog stays open and a failure
    // is not reported.
    void Button1Click();

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// What the main window's "?" button does: a new About box centred over the main window, shown
// modally; returns when it has been closed (and destroyed).
void ShowAboutBox(QWidget* mainWindow);

} // namespace brev::ui
