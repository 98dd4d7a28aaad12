/*
 * Finds a level provider by name and draws its level as a lit part of a bitmap with a peak line.
 * Each level passes through the fall of the base class, then sets the shown value and the held
 * peak, which request a redraw when they change. The name outlives detaching and engine reloads,
 * because the lookup is repeated from it. Scripts see the levels both as linear values and in
 * decibels.
 */
#include "gui/engine-items/meters/CustomChannelVuMeter.h"

#include "dsp/maths/Units.h"
#include "engine/host/engine-object/EngineVst.h"
#include "engine/modules/core/MvnPlugin.h"
#include "gui/panels/base/ItemScripts.h"
#include "platform/kit/graphics/DrawContext.h"

namespace Mvn {

using namespace Fendrel;

namespace {

// Levels below 1e-5, which is -100 dB, are reported as -1000. This also keeps 0 away from the
// logarithm.
float toScriptDb(float level) {
    constexpr float kQuietestLevel = 1e-5f;
    constexpr float kScriptSilenceDb = -1000;
    return level < kQuietestLevel ? kScriptSilenceDb : Dsp::linearToDb(level);
}

} // namespace

void CustomChannelVuMeter::init(const mvnjson::value& description, CustomPluginUI& ui) {
    CustomMvnItemWithStateWatch::init(description, ui);
    const SkinClass skin = getSkin();
    peakColor = skin.get("peakColor", Kit::kTransparent);
    peakBitmap = skin.getBitmap("peakBitmap");
}

void CustomChannelVuMeter::attached() {
    CustomChannelVuItem::attached();
    // A name set before attaching was only stored, so the lookup happens here.
    reloadFromEngine();
}

// Taking the name by value matters: reloadFromEngine passes providerName itself, which is then
// assigned from a separate copy.
void CustomChannelVuMeter::setProviderName(std::string name) {
    providerName = std::move(name);
    const EngineVst* const engine = getEngine();
    // The name is kept in both cases, so that a later reload can look it up again. Going on while
    // modules are being deleted could find one that is about to go.
    if (!isAttached() || (engine != nullptr && engine->areModulesBeingDeleted()))
        return;
    setProvider(findProvider());
    if (getProvider() == nullptr)
        providerName.clear();
}

VuMeterProvider* CustomChannelVuMeter::findProvider() const {
    EngineVst* const engine = getEngine();
    if (engine == nullptr || providerName.empty())
        return nullptr;
    if (providerName == "plugin.input")
        return &engine->getInputVuMeterProvider();
    if (providerName == "plugin.output")
        return &engine->getOutputVuMeterProvider();
    // The cast gives null both for an unknown uid and for a module without the interface, so one
    // test covers the two.
    auto* const module = dynamic_cast<VuMeterProviderInterface*>(engine->findModule(providerName));
    return module != nullptr ? module->getVuMeterProvider() : nullptr;
}

void CustomChannelVuMeter::setValue(float newValue) {
    // Limits only the shown value; showLevel afterwards restores a higher level to the peak.
    newValue = std::min(newValue, 1.0f);
    if (newValue != getValue() || newValue > peak)
        invalidate();
    storeValue(newValue);
    // Raises the peak without touching peakTime, so the hold period that is running goes on.
    peak = std::max(peak, newValue);
}

void CustomChannelVuMeter::setPeakHold(float newPeak) {
    // Setting the same peak again needs no redraw but still restarts the hold period below.
    if (std::exchange(peak, newPeak) != newPeak)
        invalidate();
    peakTime = steadyNow();
}

void CustomChannelVuMeter::showLevel(float level) {
    const float shown = fallToward(level);
    setValue(shown);
    const auto heldMs = std::chrono::duration_cast<std::chrono::milliseconds>(steadyNow() - peakTime).count();
    // setValue has already raised the peak to any level up to 1, so the first test is true only
    // above full scale: 1.5 is stored as 1 but held as 1.5. Once the hold time has passed, the
    // peak drops straight to the shown level, say from 0.9 to 0.3, and a new period begins.
    if (shown > peak || heldMs > peakHoldTimeMs)
        setPeakHold(shown);
}

// Judges by the whole bitmap, with its frames, and not by one frame. A 200 by 20 bitmap is
// horizontal, equal sides count as horizontal too, and no bitmap means vertical.
bool CustomChannelVuMeter::isVertical() const {
    const Kit::Bitmap* const bitmap = getBitmap();
    return bitmap == nullptr || bitmap->getHeight() > bitmap->getWidth();
}

// For a vertical view 100 high, a level of 0.25 puts the top 25 pixels above the bottom. The level
// is not limited here, so callers must pass at most 1 to stay within the view.
Kit::Rect CustomChannelVuMeter::getReach(float level) const {
    Kit::Rect reach = getBounds();
    if (isVertical())
        reach.top = reach.bottom - getHeight() * level;
    else
        reach.right = reach.left + getWidth() * level;
    return reach;
}

void CustomChannelVuMeter::draw(Kit::DrawContext& context) {
    BitmapBox::draw(context);
    const Kit::Bitmap* const bitmap = getBitmap();
    // The offsets below assume exactly an unlit and a lit frame, one above the other.
    if (bitmap == nullptr || getFrameCount() != kUnlitAndLit)
        return;

    const Kit::Rect lit = getReach(getValue());
    // The lit frame begins one view height down. In a vertical view 100 high at level 0.25, the
    // offset is 100 + 75 = 175, the bottom quarter of that frame. A horizontal part has the full
    // height, so its offset is 100.
    const Kit::Point inLitFrame{0, getHeight() + (getHeight() - lit.height())};
    context.drawBitmap(*bitmap, lit.rounded(), inLitFrame.rounded());
    if (peak != 0)
        drawPeak(context);
}

void CustomChannelVuMeter::drawPeak(Kit::DrawContext& context) const {
    // A peak above full scale would lie outside the view, just when it matters most.
    Kit::Rect line = getReach(std::min(peak, 1.0f));
    Kit::Point inBitmap{0, getHeight()};
    if (isVertical()) {
        // For a peak at 0.8 of a height of 100 this gives 20, the row of the peak bitmap that
        // matches the line's place in the view.
        inBitmap.y -= line.height();
        line.bottom = line.top + 1;
    } else {
        line.left = line.right - 1;
    }

    if (peakBitmap != nullptr)
        context.drawBitmap(*peakBitmap, line.rounded(), inBitmap.rounded());
    else if (peakColor != Kit::kTransparent)
        context.fillRect(line.rounded(), peakColor);
}

void bindVuMeterScriptClass(mvnbind::Context& context) {
    using Meter = CustomChannelVuMeter;
    // The decibel properties are computed on reading and cannot be assigned. channel and
    // peakHoldTime are written directly into their fields and take effect as later ticks read
    // them.
    bindItemClass<Meter>(context, "VuMeter")
        .property("provider", &Meter::getProviderName,
                  [](Meter& self, const char* name) { self.setProviderName(name); })
        .field("channel", &Meter::channel)
        .property("peak", &Meter::getLastLevel)
        .property("peakDb", [](Meter& self) { return toScriptDb(self.getLastLevel()); })
        .property("peakHold", &Meter::getPeakHold)
        .property("peakHoldDb", [](Meter& self) { return toScriptDb(self.getPeakHold()); })
        .field("peakHoldTime", &Meter::peakHoldTimeMs);
}

} // namespace Mvn
