/*
 * Enters the filter modules in the plug-in factory, each under the identifier by which the factory
 * knows its type.
 */
#include "engine/filters/Filters.h"

#include "engine/filters/basic/MvnButterFilter.h"
#include "engine/filters/basic/MvnSvf.h"
#include "engine/filters/basic/OneZeroLowpassEffect.h"
#include "engine/filters/cascades/MvnOtaFilter.h"
#include "engine/filters/cascades/MvnSh101Filter.h"
#include "engine/filters/quarl/MvnQuarlFilter.h"
#include "engine/modules/registry/PluginFactory.h"

namespace Mvn {

// "@TRF0" and "@TRF" are one template with one and two sections, and "@SVF" and "@SVF2" another
// with one and two stages. The 0 thus marks the smaller Butterworth filter, while the bare name is
// the smaller state-variable one.
void registerFilters(PluginFactory& factory) {
    factory.registerType<OneZeroLowpassEffect>("@RCSMPL");
    factory.registerType<MvnButterFilter::ButterFilter12>("@TRF0");
    factory.registerType<MvnButterFilter::ButterFilter24>("@TRF");
    factory.registerType<Filter::MvnSvf12>("@SVF");
    factory.registerType<Filter::MvnSvf24>("@SVF2");
    factory.registerType<Filter::MvnOtaFilter>("@OTAF");
    factory.registerType<Filter::MvnSh101Filter>("@SH101F");
    factory.registerType<Filter::MvnQuarlDiodeFilter>("@QRLFDiode");
    factory.registerType<Filter::MvnQuarlKorg35Filter>("@QRLFKorg35");
    factory.registerType<Filter::MvnQuarlMoogFilter>("@QRLFMoog");
    factory.registerType<Filter::MvnQuarlSVFFilter>("@QRLFSVF");
    factory.registerType<Filter::MvnQuarlVa1Filter>("@QRLFVA1");
}

} // namespace Mvn
