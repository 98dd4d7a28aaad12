#include "platform/os/GuiCall.h"

#include "platform/os/Native.h"

#include <utility>

namespace Fendrel {
namespace {

thread_local GuiCall* outermost = nullptr;

} // namespace

GuiCall::GuiCall() {
    if (outermost == nullptr)
        outermost = this;
}

GuiCall::~GuiCall() {
    if (outermost != this)
        return;
    // The work may show a box of its own, and so be given more.
    while (!finalWork.empty()) {
        for (const auto& work : std::exchange(finalWork, {}))
            work();
    }
    outermost = nullptr;
}

bool GuiCall::isInProgress() {
    return outermost != nullptr;
}

void GuiCall::finishWith(std::function<void()> work) {
    if (outermost == nullptr)
        return work();
    Native::keepLibraryLoaded();
    outermost->finalWork.push_back(std::move(work));
}

} // namespace Fendrel
