// The two names under which VST 2.4 hosts look for a plug-in.
#include "platform/vst2/Entry.h"

#include "plugins/product/Tarvo.h"

VST_EXPORT AEffect* VSTPluginMain(audioMasterCallback host) {
    return enterPlugin(host, Mvn::createEffectInstance);
}

VST_EXPORT AEffect* MAIN(audioMasterCallback host) {
    return enterPlugin(host, Mvn::createEffectInstance);
}
