// The product's identity card and switchboard: what the plug-in is, how its editor and meters behave, and a tail of
// engine options. It does not change once built, so any thread may read it.
#pragma once

#include "engine/base/json/Value.h"

namespace Fendrel {

/// An implementation supplies the values by key; the keys and defaults of the named properties are stated here, once.
class PluginDescription {
public:
    struct VuMeterDefinition {
        std::string name;
        std::string target;
        int channel = 0;
    };

    virtual ~PluginDescription() = default;

    /// The folder on disk that holds the content archive, the settings and the user's presets, in UTF-8.
    virtual std::string getContentFolder() const = 0;

    // Any key.

    /// Null when the key is absent.
    virtual const mvnjson::value& getValue(std::string_view key) const = 0;
    bool getBool(std::string_view key, bool fallback) const { return getValue(key).asBool(fallback); }
    std::int64_t getInt(std::string_view key, std::int64_t fallback) const { return getValue(key).asInt64(fallback); }
    float getFloat(std::string_view key, float fallback) const { return getValue(key).asFloat(fallback); }
    std::string getString(std::string_view key, std::string_view fallback = {}) const;

    // Identity.

    std::string getVstId() const { return getString("vstid"); }
    std::string getName() const { return getString("name"); }
    std::string getProductName() const { return getString("productName"); }
    std::string getVendorName() const { return getString("vendorName"); }
    int getVendorVersion() const { return getInt32("vendorVersion", 1); }
    int getPatchFormatVersion() const { return getInt32("patchFormatVersion", 1); }

    // What the host is told.

    std::vector<std::string> getCanDos() const;
    bool isSynth() const { return getBool("isSynth", true); }
    int getPluginCategory() const { return getInt32("pluginCategory", 2); }
    int getNumInputs() const { return getInt32("numInputs", 0); }
    int getNumOutputs() const { return getInt32("numOutputs", 2); }
    std::string getInputName(int index) const;
    std::string getOutputName(int index) const;
    int getNumPrograms() const { return getInt32("numPrograms", 1); }
    bool hasMidiOut() const { return getBool("hasMidiOut", true); }
    int getTailSize() const { return getInt32("tailSize", 0); }
    int getInitialDelay() const { return getInt32("initialDelay", 0); }

    // Meters.

    bool hasInputVu() const { return getBool("hasInputVu", false); }
    bool hasOutputVu() const { return getBool("hasOutputVu", false); }
    int getVuMeterRefreshMs() const { return getInt32("vuMeterRefreshMs", 50); }
    int getVuMeterPeakHoldMs() const { return getInt32("vuMeterPeakHoldMs", 1000); }
    bool getVuMeterDbMode() const { return getBool("vuMeterDbMode", false); }
    float getVuMeterDbMin() const { return getFloat("vuMeterDbMin", -96.0f); }
    float getVuMeterDbMax() const { return getFloat("vuMeterDbMax", 0.0f); }
    std::vector<VuMeterDefinition> getVuMeters() const;

    // Audio and MIDI.

    int getModulatorsRate() const { return getInt32("modulatorsRate", getInt32("controlRate", 128)); }
    int getControlRate() const { return getModulatorsRate(); }
    int getNumDecimators() const { return getInt32("numDecimators", 0); }
    float getInputLevelScaling() const { return getFloat("inputLevelScaling", 1.0f); }
    float getOutputLevelScaling() const { return getFloat("outputLevelScaling", 1.0f); }
    int getMidiNoteDisplayOffset() const { return getStrictInt32("midiNoteDisplayOffset", 0); }
    int getPitchBendRangeUp() const { return getStrictInt32("pitchBendRangeUp", getPitchBendRange()); }
    int getPitchBendRangeDown() const { return getStrictInt32("pitchBendRangeDown", getPitchBendRange()); }
    int getMaxCrossInstancesNotesCount() const { return getInt32("maxCrossInstancesNotesCount", 128); }

    // Editor.

    virtual int getEditorWidth() const { return getInt32("editorWidth", 100); }
    virtual int getEditorHeight() const { return getInt32("editorHeight", 100); }
    int getEditorMinWidth() const { return getInt32("editorMinWidth", getEditorWidth()); }
    int getEditorMinHeight() const { return getInt32("editorMinHeight", getEditorHeight()); }
    bool hasJavascriptSupport() const { return getBool("hasJavascriptSupport", false); }

    // Presets.

    std::string getInitialPreset() const { return getString("initialPreset"); }
    bool useCompression() const { return getBool("useCompression", false); }
    bool wantsPanelPresetNotifications() const { return getBool("wantsPanelPresetNotifications", false); }

private:
    int getInt32(std::string_view key, int fallback) const { return getValue(key).asInt(fallback); }
    /// A number with a decimal point counts as absent.
    int getStrictInt32(std::string_view key, int fallback) const;
    int getPitchBendRange() const { return getStrictInt32("pitchBendRange", 12); }
};

} // namespace Fendrel
