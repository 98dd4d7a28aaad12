// A host parameter list that answers from the records of "parameters.json". It is filled before other threads see it;
// from then on any thread may ask it, also while `setCanBeAutomated` runs.
#pragma once

#include "engine/base/json/Serializable.h"
#include "engine/project/parameters/ParametersDescription.h"

#include <atomic>
#include <vector>

namespace Fendrel {

/// Where "parameters.json" keeps its records: the root when that is an array, else its member "p". Null when there is
/// neither.
const mvnjson::value* findParameterList(const mvnjson::value& root);

class JsonParametersDescription : public ParametersDescription, public Serializable {
public:
    int getNumParameters() const override { return static_cast<int>(list.size()); }
    std::string getParameterName(int index) const override;
    bool canBeAutomated(int index) const override;
    bool hasFlag(int index, int flag) const override;

    void setCanBeAutomated(int index, bool enabled);

    void getState(mvnjson::value& out) override;
    bool setState(const mvnjson::value& state) override;
    using Serializable::setState;

protected:
    bool contains(int index) const { return index >= 0 && index < getNumParameters(); }
    const mvnjson::array& getList() const { return list; }

private:
    mvnjson::array list;
    /// The root's "c", which is carried along and never read.
    mvnjson::value companion;
    /// Each record's "cba", the one member that changes later.
    std::vector<std::atomic<bool>> automationAllowed;
};

} // namespace Fendrel
