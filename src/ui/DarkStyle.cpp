#include "DarkStyle.h"

#include <cmath>

namespace brev::ui::DarkStyle {

QColor Background()
{
    return QColor(0x1e, 0x1f, 0x22);
}

QColor Text()
{
    return QColor(0xe4, 0xe4, 0xe4);
}

// Links are grey on the light page too; a lighter grey, still apart from the text by its
// underline.
QColor Link()
{
    return QColor(0xb8, 0xc4, 0xd6);
}

QColor ExampleText()
{
    return QColor(0xa6, 0xa6, 0xa6);
}

QString StyleSheet()
{
    const QString bg = Background().name();
    const QString fg = Text().name();
    const QString link = Link().name();
    const QString zag = ExampleText().name();
    // Colours written into the article (font color=, style="color:") are inverted and turned
    // back in hue: lightness flips, hue stays. The rules are !important because the composed
    // page's own rules name the same elements.
    return QStringLiteral("html, body { background: %1 !important; color: %2 !important; }\n"
                          "a:link, a:visited, a:active, a:hover, .line { color: %3 !important; }\n"
                          ".zag { color: %4 !important; }\n"
                          "font[color], [style*=\"color\"] { filter: invert(1) hue-rotate(180deg); }\n"
                          "::selection { background: #3d5a80; color: #ffffff; }\n")
        .arg(bg, fg, link, zag);
}

namespace {

double Channel(int value)
{
    const double c = value / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double Luminance(const QColor& color)
{
    const QColor rgb = color.toRgb();
    return 0.2126 * Channel(rgb.red()) + 0.7152 * Channel(rgb.green()) + 0.0722 * Channel(rgb.blue());
}

} // namespace

double ContrastRatio(const QColor& a, const QColor& b)
{
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace brev::ui::DarkStyle
