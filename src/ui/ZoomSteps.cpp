#include "ZoomSteps.h"

#include <array>
#include <cmath>

namespace brev::ui::ZoomSteps {

namespace {

constexpr std::array kSteps { 0.5, 0.67, 0.75, 0.8, 0.9, 1.0, 1.1, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0 };
// Factors this close count as the step itself (the engine hands back rounded factors).
constexpr double kSlack = 0.005;

} // namespace

double Next(double factor)
{
    for (const double step : kSteps)
        if (step > factor + kSlack)
            return step;
    return kSteps.back();
}

double Previous(double factor)
{
    for (auto it = kSteps.rbegin(); it != kSteps.rend(); ++it)
        if (*it < factor - kSlack)
            return *it;
    return kSteps.front();
}

double Nearest(double factor)
{
    double best = kSteps.front();
    for (const double step : kSteps)
        if (std::abs(step - factor) < std::abs(best - factor))
            best = step;
    return best;
}

} // namespace brev::ui::ZoomSteps
