#pragma once

// A second base for modules that offer readings of their own, such as a level or a pitch, as modulation sources.
// Readers find it with dynamic_cast. Voices write the values on the audio thread; any thread may read them.

#include <atomic>
#include <string>
#include <vector>

namespace Mvn {

class MvnQmodSource {
public:
    virtual ~MvnQmodSource() = default;

    int getNumQmodOutputs() const { return static_cast<int>(names.size()); }
    /// Empty for an output that does not exist.
    std::string getQmodName(int output) const;
    /// The last reading, in 0..1; 0 for an output that does not exist.
    float getQmodValue(int output) const;

    /// Publishes a reading, limited to 0..1.
    void setQmodValue(int output, float reading);

protected:
    explicit MvnQmodSource(std::vector<std::string> outputNames = {});

    /// Replaces the outputs, all at 0. Once the module can be heard, hold the edit lock for this.
    void setQmodOutputs(std::vector<std::string> outputNames);

private:
    bool hasOutput(int output) const { return output >= 0 && output < getNumQmodOutputs(); }

    std::vector<std::atomic<float>> values;
    std::vector<std::string> names;
};

} // namespace Mvn
