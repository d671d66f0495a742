#pragma once

#include <QColor>
#include <QString>

namespace brev::ui {

// The article's colours in dark mode: a style sheet laid over the composed page, which itself
// stays as composed. Body text, links and the grey example text (.zag) each keep a contrast of
// at least 4.5:1 with the background; colours a dictionary wrote into an article are turned
// round in lightness, keeping their hue, so dark blue reads as light blue.
namespace DarkStyle {

QColor Background();
QColor Text();
QColor Link();
QColor ExampleText();

// The <style> text to add to the page.
QString StyleSheet();

// WCAG 2 contrast ratio of two opaque colours, 1 to 21.
double ContrastRatio(const QColor& a, const QColor& b);

} // namespace DarkStyle

} // namespace brev::ui
