#include "engine/filters/Filters.h"

#include "engine/filters/basic/MvnButterFilter.h"
#include "engine/filters/basic/MvnSvf.h"
#include "engine/filters/basic/OneZeroLowpassEffect.h"
#include "engine/modules/registry/PluginFactory.h"

namespace Mvn {

void registerFilters(PluginFactory& factory) {
    factory.registerType<OneZeroLowpassEffect>("@RCSMPL");
    factory.registerType<MvnButterFilter::ButterFilter12>("@TRF0");
    factory.registerType<MvnButterFilter::ButterFilter24>("@TRF");
    factory.registerType<Filter::MvnSvf12>("@SVF");
    factory.registerType<Filter::MvnSvf24>("@SVF2");
}

} // namespace Mvn
