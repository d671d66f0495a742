/*
 * Answers one-time questions about the window's start-up: each true answer uses up its own flag.
 */
#include "StartUpState.h"

#include <utility>

namespace brev::ui {

bool StartUpState::FirstShow(bool visible)
{
    if (!visible || startUpRan_)
        return false;
    startUpRan_ = true;
    return true;
}

bool StartUpState::TakeWait()
{
    return std::exchange(awaitingFirstDocument_, false);
}

} // namespace brev::ui
