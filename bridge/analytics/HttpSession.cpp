/*
 * Posts a body and follows redirects itself, on the calling thread. Each attempt registers its
 * stream under the mutex, which lets `cancel()` reach it from another thread. Cancelling is final:
 * no later request connects.
 */
#include "bridge/analytics/HttpSession.h"

#include "bridge/analytics/System.h"

namespace Analytics {
namespace {

/// The whole address for a `location` that may be relative to `base`.
juce::String resolve(const juce::String& location, const juce::URL& base) {
    if (location.isEmpty() || location.startsWithIgnoreCase("http://") || location.startsWithIgnoreCase("https://"))
        return location;
    // For the base path "a/b", the location "c" leads to "/a/c" and "/c" leads to "/c". A base
    // path without a slash comes back whole from the search, which is why the end is checked
    // below.
    const juce::String folder =
        location.startsWithChar('/') ? juce::String() : base.getSubPath().upToLastOccurrenceOf("/", true, false);
    const juce::String root = base.withNewSubPath({}).toString(false).trimCharactersAtEnd("/");
    return root + '/' + (folder.endsWithChar('/') ? folder : "") + location.trimCharactersAtStart("/");
}

} // namespace

bool HttpSession::post(const std::string& endpoint, const std::string& headers, const std::string& body) {
    return send(juce::URL(endpoint).withPOSTData(juce::MemoryBlock(body.data(), body.size())), headers);
}

bool JuceHttpSession::send(const juce::URL& url, const std::string& headers) {
    constexpr int kMaxRedirects = 5;
    if (!systemCanMakeRequests())
        return false;

    // Followed here, since on Linux JUCE cannot send a body a second time.
    Reply reply = exchange(url, headers);
    // A request without an answer has status 0, which ends the loop. With five redirects at most,
    // one call makes up to six requests.
    for (int count = 0; count < kMaxRedirects && reply.status / 100 == 3 && reply.location.isNotEmpty(); ++count)
        reply = exchange(juce::URL(reply.location).withPOSTData(url.getPostDataAsMemoryBlock()), headers);
    return reply.status / 100 == 2;
}

JuceHttpSession::Reply JuceHttpSession::exchange(const juce::URL& url, const std::string& headers) {
    constexpr int kTimeoutMs = 1000;

    // A body makes it a POST, and a query then has to stay in the address.
    juce::WebInputStream request(url, url.getPostDataAsMemoryBlock().isEmpty());
    request.withExtraHeaders(headers).withConnectionTimeout(kTimeoutMs).withNumRedirectsToFollow(0);
    const bool isAnswered = setCurrentRequest(&request) && request.connect(nullptr);
    // The stream is withdrawn first, whatever the outcome, since it dies with this method and
    // `cancel()` must not find it afterwards. An answer that came in as the request was cancelled
    // is dropped.
    if (!setCurrentRequest(nullptr) || !isAnswered)
        return {};
    return {request.getStatusCode(), resolve(request.getResponseHeaders()["Location"], url)};
}

bool JuceHttpSession::setCurrentRequest(juce::WebInputStream* request) {
    const std::scoped_lock lock(mutex);
    currentRequest = request;
    return !isCancelled;
}

void JuceHttpSession::cancel() {
    const std::scoped_lock lock(mutex);
    isCancelled = true;
    if (currentRequest != nullptr)
        currentRequest->cancel();
}

} // namespace Analytics
