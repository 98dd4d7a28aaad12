// Where usage events go.
#pragma once

#include <string>

namespace Analytics {

struct Service {
    bool isConfigured() const { return !endpoint.empty() && !apiKey.empty(); }

    std::string endpoint;
    std::string apiKey;
};

/// From the build options `TARVO_ANALYTICS_URL` and `TARVO_ANALYTICS_KEY`, which are empty by default.
Service builtInService();

} // namespace Analytics
