// Sends one request at a time, and blocks the caller while it does.
#pragma once

#include <juce_core/juce_core.h>

namespace Analytics {

class HttpSession {
public:
    virtual ~HttpSession() = default;

    /// True when the final status is 200 to 299.
    virtual bool send(const juce::URL& url, const std::string& headers) = 0;
    virtual bool post(const std::string& endpoint, const std::string& headers, const std::string& body);
    /// Makes the request that is under way fail, and every later one. For another thread.
    virtual void cancel() = 0;
};

class JuceHttpSession final : public HttpSession {
public:
    bool send(const juce::URL& url, const std::string& headers) override;
    void cancel() override;

private:
    struct Reply {
        /// 0 when there was none.
        int status = 0;
        juce::String location;
    };

    Reply exchange(const juce::URL& url, const std::string& headers);
    /// False once cancelled.
    bool setCurrentRequest(juce::WebInputStream* request);

    std::mutex mutex;
    juce::WebInputStream* currentRequest = nullptr;
    bool isCancelled = false;
};

} // namespace Analytics
