#pragma once

namespace brev::ui {

// The zoom factors the article steps through, as browsers step: 50 % to 300 %.
namespace ZoomSteps {

constexpr double Min = 0.5;
constexpr double Max = 3.0;

// The step above or below the factor (the factor itself at either end).
double Next(double factor);
double Previous(double factor);
// The step closest to the factor.
double Nearest(double factor);

} // namespace ZoomSteps

} // namespace brev::ui
