// The parameters and the models of the profiled distortion.
#pragma once

#include "effects-library/distortion/lofi/profiled/ProfiledDistortion.h"

namespace Nimb::T7M::ProfiledDistortionTables {

constexpr int kModelCount = 9;
constexpr int kFirstModelParameter = ProfiledDistortion::kStage1;
constexpr int kModelParameterCount = ProfiledDistortion::kIntegratorLeak + 1 - kFirstModelParameter;
constexpr int kPrimaryParameters = 7;

extern const kvParameterDescriptor kParameters[ProfiledDistortion::kParameterCount];
/// One row for each parameter that a model sets, and one column for each model.
extern const float kModelValues[kModelParameterCount][kModelCount];
extern const bool kModelAllowsOversampling[kModelCount];

} // namespace Nimb::T7M::ProfiledDistortionTables
