/*
 * Builds the script class "Waveform" by adding groups of properties and methods to one class
 * object. Members that belong to the source look it up anew on each call, since the pointer may
 * not be kept, and fall back to an empty result or do nothing when there is none. Sample access
 * goes to the view's loaded waveform instead, which can be null. Display and canvas members act on
 * the view itself. A deform gesture runs from start through moves to an end, and the curve is
 * redrawn only for steps that the source accepts.
 */
#include "dsp/maths/Clamp.h"
#include "gui/engine-items/curves/CustomWaveformDisplayer.h"
#include "gui/panels/base/ItemScripts.h"

namespace Mvn {
namespace {

using Fendrel::SampleProvider;
using Source = Fendrel::ISampleDataProviderInterface;
using View = CustomWaveformDisplayer;
using ViewClass = mvnbind::Class<View>;

/// Offers a member of the source as one of the view. Without a source it does nothing, and gives an empty result.
template <typename Result, typename... Arguments>
auto ofSource(Result (Source::*member)(Arguments...) const) {
    // The lambda holds only the member pointer, so one binding serves all views and survives a
    // change of source.
    return [member](View& view, Arguments... arguments) {
        const Source* const source = view.findSourceProvider();
        // Result{} makes a missing source look like an empty one: numWaveforms reads 0 and
        // getWaveformName gives an empty string.
        return source != nullptr ? (source->*member)(arguments...) : Result{};
    };
}

/// A step of a gesture that changes the curve, if the source takes it.
auto deformStep(bool (Source::*step)(float, float)) {
    return [step](View& view, float x, float y) {
        // The step itself runs inside the condition, so it is carried out even when it returns
        // false; just the redraw is skipped then.
        if (Source* const source = view.findSourceProvider(); source != nullptr && (source->*step)(x, y))
            view.redrawCurve();
    };
}

/// Null unless the waveform has the place. The channel selects nothing: the index counts the values of all channels.
SampleProvider* findWaveformAt(const View& view, int channel, int index) {
    SampleProvider* const waveform = view.getWaveform();
    // The test for a negative index must come before the callers' casts to an unsigned 64-bit
    // number, where -1 would turn into 18446744073709551615.
    return waveform != nullptr && channel < waveform->getNumChannels() && index >= 0 ? waveform : nullptr;
}

// Both numWaveforms and getWaveformName ask whichever source is current, so their answers can
// change as soon as a script assigns sampleSource.
void bindSource(ViewClass& view) {
    view.property("sampleSource", &View::getSampleSource, &View::setSampleSource)
        .property("currentWaveform", &View::getCurrentWaveform, &View::setCurrentWaveform)
        .property("numWaveforms", ofSource(&Source::numWaveforms))
        .method("getWaveformName", ofSource(&Source::getWaveformName));
}

void bindSamples(ViewClass& view) {
    view.method("setSample",
                [](View& self, int channel, int index, float sample) {
                    // A write without a waveform, or with a negative index, is dropped without
                    // telling the script.
                    if (SampleProvider* const waveform = findWaveformAt(self, channel, index))
                        waveform->setSample(channel, static_cast<std::uint64_t>(index), sample);
                })
        .method("getSample",
                [](View& self, int channel, int index) {
                    const SampleProvider* const waveform = findWaveformAt(self, channel, index);
                    // A script cannot tell this 0 from a sample that is really 0.
                    return waveform != nullptr ? waveform->getSample(static_cast<std::uint64_t>(index)) : 0.0f;
                })
        .method("shiftSamples", [](View& self) { return self.getWaveform() ? self.getWaveform()->shiftSamples() : 0; })
        .property("numSamples", [](View& self) {
            // Reads 0 while no waveform is loaded, for example before the view is attached, so a
            // script's loop over the samples simply does not run.
            return self.getWaveform()
                       ? Fendrel::Dsp::truncateToInt(static_cast<double>(self.getWaveform()->getNumSamples()))
                       : 0;
        });
}

void bindDisplay(ViewClass& view) {
    view.property("scroll", &View::getScroll, &View::setScroll)
        .property("zoom", &View::getZoom, &View::setZoom)
        .property(
            "scalingFactor", [](View& self) { return self.verticalZoom; },
            [](View& self, float factor) {
                self.verticalZoom = factor;
                // The cached image was drawn with the old factor, and a plain assignment to
                // verticalZoom would leave it on the screen.
                self.dropCachedImage();
            })
        .property(
            "activeAreaStart", [](View& self) { return static_cast<std::uint32_t>(self.getActiveAreaStart()); },
            [](View& self, std::uint32_t start) {
                // setActiveArea takes both ends, so each property passes the other end on as it
                // stands. A script that moves both ends therefore goes through an intermediate
                // area made of one new and one old end.
                self.setActiveArea(static_cast<int>(start), self.getActiveAreaEnd());
            })
        .property(
            "activeAreaEnd", [](View& self) { return static_cast<std::uint32_t>(self.getActiveAreaEnd()); },
            [](View& self, std::uint32_t end) { self.setActiveArea(self.getActiveAreaStart(), static_cast<int>(end)); })
        .property("playHead", &View::getPlayHead, &View::setPlayHead);
}

// Positions and sizes reach scripts as whole pixels. toY turns a sample value into a pixel row,
// and fromY goes the other way, with the script choosing whether the result is clamped.
void bindCanvas(ViewClass& view) {
    view.property("canvasWidth", [](View& self) { return Fendrel::Dsp::truncateToInt(self.canvasRect.width()); })
        .property("canvasHeight", [](View& self) { return Fendrel::Dsp::truncateToInt(self.canvasRect.height()); })
        .property("canvasX", [](View& self) { return Fendrel::Dsp::truncateToInt(self.canvasRect.left); })
        .property("canvasY", [](View& self) { return Fendrel::Dsp::truncateToInt(self.canvasRect.top); })
        .method("toY", [](View& self, float sample) { return Fendrel::Dsp::truncateToInt(self.valueToPixelY(sample)); })
        .method("fromY", [](View& self, int row, bool clamp) { return self.pixelToY(row, clamp); });
}

void bindDeformers(ViewClass& view) {
    view.property("currentDeformer", ofSource(&Source::getCurrentDeformer),
                  [](View& self, int index) {
                      // Assigning a deformer without a source has no effect, and reading the
                      // property then gives 0.
                      if (Source* const source = self.findSourceProvider())
                          source->setCurrentDeformer(index);
                  })
        .property("numDeformers", ofSource(&Source::numDeformers))
        .method("getDeformerName", ofSource(&Source::getDeformerName))
        .method("deformStart",
                [](View& self, float x, float y) {
                    // Starting a gesture does not redraw the curve; deformMove and deformEnd do so
                    // once the source reports a change.
                    if (Source* const source = self.findSourceProvider())
                        source->deformStart(x, y);
                })
        .method("deformMove", deformStep(&Source::deformMove))
        .method("deformEnd", deformStep(&Source::deformEnd));
}

} // namespace

void bindWaveformScriptClass(mvnbind::Context& context) {
    // The groups below receive this object by reference, so what they add ends up in the same
    // script class.
    ViewClass view = Fendrel::bindItemClass<View>(context, "Waveform");
    bindSource(view);
    bindSamples(view);
    bindDisplay(view);
    bindCanvas(view);
    bindDeformers(view);
}

} // namespace Mvn
