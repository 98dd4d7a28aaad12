// The script class "Waveform": shows a waveform of a module, or values that scripts write. GUI thread only.
#pragma once

#include "engine/base/display/SampleAdapters.h"
#include "gui/engine-items/CustomMvnItem.h"
#include "gui/engine-items/curves/CurveDisplayers.h"
#include "gui/panels/base/CustomPanelItemControl.h"

namespace Mvn {

/// The view edits nothing itself: mouse handlers get the point in the curve's coordinates, and scripts decide. It is
/// its own source while no module is named.
class CustomWaveformDisplayer
    : public CustomMvnItemWithStateWatch<Fendrel::CustomPanelItemControl<Fendrel::CurveDisplayerWithActiveArea>>,
      public Fendrel::ISampleDataProviderInterface {
public:
    CustomWaveformDisplayer();

    void init(const mvnjson::value& description, Fendrel::CustomPluginUI& ui) override;
    /// Brings the waveform up to date with its source.
    void markDirty() override;

    // The source. Changing it, or the waveform, shows all of it again, whatever `getZoom` and `getScroll` say.

    /// The uid of a module, or empty.
    void setSampleSource(const char* uid);
    const std::string& getSampleSource() const { return sampleSource; }
    void setCurrentWaveform(int index);
    int getCurrentWaveform() const { return currentWaveform; }
    /// Not to be kept.
    ISampleDataProviderInterface* findSourceProvider();
    /// Null while the view is not attached, and for a waveform that the source does not have.
    Fendrel::SampleProvider* getWaveform() const { return waveform.get(); }

    // What is shown of it.

    /// From the start at 0 to the end at 1.
    void setScroll(float position);
    float getScroll() const { return scroll; }
    /// From the whole waveform at 0 to one sample for each point at 1.
    void setZoom(float amount);
    float getZoom() const { return zoom; }
    /// As sample indices, both included.
    void setActiveArea(int start, int end);
    int getActiveAreaStart() const { return activeAreaStart; }
    int getActiveAreaEnd() const { return activeAreaEnd; }
    void setPlayHead(int index);
    int getPlayHead() const { return playHead; }

    // As a source.

    int numWaveforms() const override { return getSkin().get("numWaveforms", 0); }
    std::unique_ptr<Fendrel::SampleProvider> getWaveformProvider(int index, int numPoints, int periods) override;
    std::string getWaveformName(int) const override { return {}; }

    // As a view.

    const IProperties* getPropertiesFor(Fendrel::Variant variant) const override;
    const Fendrel::CurveStyle& getCurveProperties(Fendrel::Variant variant) const override;
    /// While the source is being deformed, this is the preview of the result.
    float getValueAt(float position) override;

    void attached() override;
    void removed() override;
    void draw(Kit::DrawContext& context) override;
    Kit::MouseResult onMouseDown(const Kit::MouseEvent& event) override;
    Kit::MouseResult onMouseMoved(const Kit::MouseEvent& event) override;
    Kit::MouseResult onMouseUp(const Kit::MouseEvent& event) override;

protected:
    void reloadFromEngine() override { reloadSource(); }
    void releaseEngineData() override;
    bool drawSeparatePeaks() const override;
    Kit::Point toScriptPoint(Kit::Point position) const override;

private:
    struct NameLabel {
        std::string text;
        const Kit::Font* font = nullptr;
        /// In the coordinates of the view's bounds.
        Kit::Rect place;
        Kit::Color color = Kit::kTransparent;
        Kit::Alignment alignment = Kit::Alignment::Left;
    };

    void reloadSource();
    void loadWaveform(ISampleDataProviderInterface& source);
    bool hasValueRange(Fendrel::ValueRange range) const { return waveform && waveform->getValueRange() == range; }
    void scrollTo(float fraction);
    /// The lowest int for a sample that cannot be placed.
    int toDisplayPoint(int sampleIndex) const;
    void drawName(Kit::DrawContext& context) const;
    void drawPlayHead(Kit::DrawContext& context) const;

    /// The curve reads `display`, which reads `channel`, which reads `waveform`.
    std::unique_ptr<Fendrel::SampleProvider> waveform;
    Fendrel::SampleChannelProvider channel;
    Fendrel::SampleDisplayAdapter display;

    std::string sampleSource;
    int currentWaveform = 0;
    float scroll = 0;
    float zoom = 0;
    int activeAreaStart = 0;
    int activeAreaEnd = 0;
    int playHead = 0;

    NameLabel nameLabel;
    Kit::Color playHeadColor = Kit::kTransparent;
    bool forceMonoDisplay = false;
    bool drawPositiveAndNegativePeaks = true;
};

void bindWaveformScriptClass(mvnbind::Context& context);

} // namespace Mvn
