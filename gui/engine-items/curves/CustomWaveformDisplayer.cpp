/*
 * Shows a waveform of an engine module, or one of the view's own, with its name, a play head and
 * an active area. Samples pass from the waveform through `channel` and `display` to the base
 * class, which draws them. `reloadSource` releases the waveform and fetches it anew whenever the
 * source, the index or the attachment changes. Scroll and zoom alter just the offset and the scale
 * of `display`. The active area is kept in sample indices and has to be worked out again after
 * each such change.
 */
#include "gui/engine-items/curves/CustomWaveformDisplayer.h"

#include "engine/base/display/ScrollingSampleProvider.h"
#include "engine/host/engine-object/EngineVst.h"
#include "engine/modules/core/MvnPlugin.h"
#include "gui/engine-items/curves/CurveLook.h"

#include <limits>

namespace Mvn {

using namespace Fendrel;

namespace {

/// Stands for the instrument, which has no waveforms, whatever the modules are called.
constexpr std::string_view kInstrumentSource = "Instrument";
// 2^31 is the first float beyond the range of `int`, whose greatest value a float cannot hold.
// Comparing with "less than" against it keeps the casts below defined.
constexpr float kIntLimit = 0x1p31f;
constexpr float kOffsetLimit = 0x1p63f;

Kit::MouseResult handledIf(bool fired) {
    return fired ? Kit::MouseResult::Handled : Kit::MouseResult::NotHandled;
}

} // namespace

CustomWaveformDisplayer::CustomWaveformDisplayer() : CustomMvnItemWithStateWatch(CustomClassName) {
    // The chain is wired once. Later on it is enough to exchange the source of `channel`.
    display.setSource(&channel);
    setProvider(&display);
}

void CustomWaveformDisplayer::init(const mvnjson::value& description, CustomPluginUI& ui) {
    CustomMvnItemWithStateWatch::init(description, ui);
    const SkinClass skin = getSkin();
    // The bounds come first, because both the canvas and the place of the name are derived from
    // them.
    setBounds(skin.getBounds());
    setHoverEnabled(skin.get("hasHover", true));
    readCanvasRect(skin);
    setActiveAreaColor(skin.get("activeAreaColor", Kit::kTransparent));
    nameLabel.font = skin.getWithFallback<const Kit::Font*>("waveformName.font");
    // The skin gives the place relative to the view, while drawing uses the coordinates of its
    // bounds.
    nameLabel.place = skin.get("waveformName", Kit::Rect{}).movedBy(getBounds().topLeft());
    nameLabel.color = skin.get("waveformName.color", Kit::kTransparent);
    nameLabel.alignment = skin.get("waveformName.align", Kit::Alignment::Left);
    playHeadColor = skin.get("playHeadColor", Kit::kTransparent);
    forceMonoDisplay = skin.get("forceMonoDisplay", false);
    drawPositiveAndNegativePeaks = skin.get("drawPositiveAndNegativePeaks", true);
    setPersistenceAmount(skin.get("persistenceAmount", 0.0f));
}

void CustomWaveformDisplayer::attached() {
    CustomMvnItemWithStateWatch::attached();
    // The bounds may have changed since `init`, and the number of points depends on the canvas.
    readCanvasRect(getSkin());
    display.setNumDisplayPoints(static_cast<std::uint64_t>(getNumPoints()));
    display.fitToWidth();
    // A waveform without a named source is the view's own. Reloading would replace it with a new
    // one from `getWaveformProvider` and lose its values.
    const bool holdsScriptValues = waveform && sampleSource.empty();
    if (!holdsScriptValues)
        reloadSource();
}

void CustomWaveformDisplayer::removed() {
    // The base class goes first, so that `reloadSource` finds the view detached and stops once it
    // has released the waveform.
    CustomMvnItemWithStateWatch::removed();
    reloadSource();
}

void CustomWaveformDisplayer::markDirty() {
    // Without a waveform there is nothing to compare or redraw, and just the base class is told.
    // Otherwise the curve itself may have changed, so the cached image has to go.
    if (const ISampleDataProviderInterface* const source = waveform ? findSourceProvider() : nullptr) {
        waveform->setToken(source->getChangeCounter());
        dropCachedImage();
    }
    CustomPanelItem::markDirty();
}

void CustomWaveformDisplayer::setSampleSource(const char* uid) {
    sampleSource = uid;
    reloadSource();
}

void CustomWaveformDisplayer::setCurrentWaveform(int index) {
    currentWaveform = index;
    reloadSource();
}

// Null is an ordinary answer: there is no engine, its modules are being deleted, or the named
// module offers no waveforms. Callers look the source up for each use and do not keep the pointer,
// since a module can go away in between.
ISampleDataProviderInterface* CustomWaveformDisplayer::findSourceProvider() {
    if (sampleSource.empty())
        return this;
    const EngineVst* const engine = getEngine();
    if (engine == nullptr || sampleSource == kInstrumentSource || engine->areModulesBeingDeleted())
        return nullptr;
    return dynamic_cast<ISampleDataProviderInterface*>(engine->findModule(sampleSource));
}

std::unique_ptr<SampleProvider> CustomWaveformDisplayer::getWaveformProvider(int, int numPoints, int) {
    return std::make_unique<ScrollingSampleProvider>(numPoints);
}

void CustomWaveformDisplayer::releaseEngineData() {
    // The chain lets go of the waveform before it is released, or `channel` would be left pointing
    // to it.
    channel.setSource(nullptr);
    waveform = nullptr;
}

void CustomWaveformDisplayer::reloadSource() {
    releaseEngineData();
    if (!isAttached())
        return;
    ISampleDataProviderInterface* const source = findSourceProvider();
    // With no source or an index out of range the view stays without a waveform, but its range and
    // area are still refreshed below.
    if (source != nullptr && currentWaveform >= 0 && currentWaveform < source->numWaveforms())
        loadWaveform(*source);

    const SkinClass skin = getSkin();
    // Runs after loading, as the defaults depend on the waveform: 0 to 1 if it is positive, -1 to
    // 0 if it is negative, and -1 to 1 if it is bipolar.
    minY = skin.get("minY", hasValueRange(ValueRange::Positive) ? 0.0f : -1.0f);
    maxY = skin.get("maxY", hasValueRange(ValueRange::Negative) ? 0.0f : 1.0f);
    setActiveArea(activeAreaStart, activeAreaEnd);
    redrawCurve();
}

void CustomWaveformDisplayer::loadWaveform(ISampleDataProviderInterface& source) {
    waveform = source.getWaveformProvider(currentWaveform, getNumPoints(), 1);
    nameLabel.text = source.getWaveformName(currentWaveform);
    channel.setSource(waveform.get());
    // The source may have returned no waveform, which counts as one channel, like a forced mono
    // display.
    channel.setNumChannels(waveform && !forceMonoDisplay ? waveform->getNumChannels() : 1);
    // The two passes of the waveform before may have left the chain looking for negative peaks only.
    display.setPeakMode(PeakMode::Absolute);
    display.fitToWidth();
}

void CustomWaveformDisplayer::setScroll(float position) {
    scroll = position;
    scrollTo(position);
}

void CustomWaveformDisplayer::setZoom(float amount) {
    zoom = amount;
    const float range = display.getScrollRange();
    // The scroll position is saved as a fraction before the scale changes, because the range
    // changes with it. An offset of 300 in a range of 1200 is restored as 0.25 of the new range.
    const float scrolled = range != 0 ? std::min(1.0f, static_cast<float>(display.getOffset()) / range) : 0.0f;

    const auto numPoints = static_cast<float>(display.getNumSamples());
    const float toFitAll = numPoints != 0 ? static_cast<float>(channel.getNumSamples()) / numPoints : 0.0f;
    // Zoom 0 fits the whole waveform into the view and zoom 1 shows one sample per point. For
    // 44100 samples on 441 points, zoom 0.5 gives 50.5.
    const float samplesPerPoint = (1 - zoom) * toFitAll + zoom;
    // Zoom 0 without samples comes out as 0, by which `toDisplayPoint` would then divide.
    display.setSamplesPerPoint(samplesPerPoint != 0 ? samplesPerPoint : 1.0f);
    scrollTo(scrolled);
}

void CustomWaveformDisplayer::scrollTo(float fraction) {
    // The range is negative for a waveform that is shorter than the view.
    const float offset = display.getScrollRange() * fraction;
    // A negative offset, one too large for the cast and one that is not a number all become 0.
    display.setOffset(offset > 0 && offset < kOffsetLimit ? static_cast<std::uint64_t>(offset) : 0);
    setActiveArea(activeAreaStart, activeAreaEnd);
    redrawCurve();
}

int CustomWaveformDisplayer::toDisplayPoint(int sampleIndex) const {
    // The offset counts points and not samples: sample 5000 at 50 samples per point, scrolled by
    // 40, is point 60.
    const float point =
        static_cast<float>(sampleIndex) / display.getSamplesPerPoint() - static_cast<float>(display.getOffset());
    const bool canBePlaced = sampleIndex >= 0 && point >= -kIntLimit && point < kIntLimit;
    // An index that cannot be placed gets the lowest `int`, which callers see as lying far left of
    // the view.
    return canBePlaced ? static_cast<int>(point) : std::numeric_limits<int>::min();
}

void CustomWaveformDisplayer::setActiveArea(int start, int end) {
    activeAreaStart = start;
    activeAreaEnd = end;
    const auto first = static_cast<float>(toDisplayPoint(start));
    const auto last = static_cast<float>(toDisplayPoint(end));
    const auto numPoints = static_cast<float>(display.getNumSamples());
    // The end is inclusive, hence the added 1: points 50 to 99 of 200 give 0.25 to 0.5. The area
    // is visible as soon as part of it lies in the view, and a view without points gets the full
    // width.
    showActiveArea({.from = numPoints != 0 ? first / numPoints : 0.0f,
                    .to = numPoints != 0 ? (last + 1) / numPoints : 1.0f,
                    .visible = std::max(first, last) >= 0 && std::min(first, last) < numPoints});
}

void CustomWaveformDisplayer::setPlayHead(int index) {
    // The play head is painted over the cached image, so moving it does not render the curve
    // again.
    if (std::exchange(playHead, index) != index)
        invalidate();
}

const CustomWaveformDisplayer::IProperties* CustomWaveformDisplayer::getPropertiesFor(Variant variant) const {
    return &getSkinRecord<ItemLook::box>(getName(), variant);
}

const CurveStyle& CustomWaveformDisplayer::getCurveProperties(Variant variant) const {
    return getSkinRecord<ItemLook::curve>(getName(), variant);
}

bool CustomWaveformDisplayer::drawSeparatePeaks() const {
    return drawPositiveAndNegativePeaks && hasValueRange(ValueRange::Bipolar);
}

float CustomWaveformDisplayer::getValueAt(float position) {
    // Names the base version, because a plain call would come back to this override. The source
    // receives it as a function, so it can read the curve at positions other than the one asked
    // for.
    const auto undeformed = [this](float x) { return SampleDisplayer::getValueAt(x); };
    ISampleDataProviderInterface* const source = findSourceProvider();
    return source != nullptr && source->isDeforming() ? source->getDeformedSample(position, undeformed)
                                                      : undeformed(position);
}

void CustomWaveformDisplayer::draw(Kit::DrawContext& context) {
    // Name and play head come last and so lie over the active area.
    CurveDisplayerWithActiveArea::draw(context);
    drawName(context);
    drawPlayHead(context);
}

void CustomWaveformDisplayer::drawName(Kit::DrawContext& context) const {
    if (nameLabel.color == Kit::kTransparent)
        return;
    context.setTextColor(nameLabel.color);
    context.setFont(nameLabel.font);
    context.drawText(nameLabel.text, nameLabel.place, nameLabel.alignment);
}

void CustomWaveformDisplayer::drawPlayHead(Kit::DrawContext& context) const {
    const int point = toDisplayPoint(playHead);
    // A play head that could not be placed is negative and ends here too. The comparison is made
    // safe for a signed point and an unsigned count.
    if (playHeadColor == Kit::kTransparent || point < 0 || std::cmp_greater_equal(point, display.getNumSamples()))
        return;
    // Skins count on it being placed from the view's edge, and not from that of the curve.
    const Kit::Rect column = getBounds().withSize({1, getHeight()}).movedBy({static_cast<double>(point), 0});
    context.fillRect(column.rounded(), playHeadColor);
}

Kit::Point CustomWaveformDisplayer::toScriptPoint(Kit::Point position) const {
    // Positions are made relative to the view before they are converted into the curve's units.
    const Kit::Point local = position - getBounds().topLeft();
    return {pixelToX(local.x, true), pixelToY(local.y, true)};
}

// The mouse handlers replace those of the base class, so the active area is not dragged here: the
// events go to the script, and the result tells whether one was fired.
Kit::MouseResult CustomWaveformDisplayer::onMouseDown(const Kit::MouseEvent& event) {
    return handledIf(fireMouseDown(event));
}

Kit::MouseResult CustomWaveformDisplayer::onMouseMoved(const Kit::MouseEvent& event) {
    return handledIf(fireMouseMoved(event));
}

Kit::MouseResult CustomWaveformDisplayer::onMouseUp(const Kit::MouseEvent& event) {
    return handledIf(fireMouseUp(event));
}

} // namespace Mvn
