// A script context: one interpreter heap with the native classes and objects that its scripts see. GUI thread only.
#pragma once

#include "engine/script/Callable.h"
#include "engine/script/Value.h"

#include <chrono>
#include <exception>
#include <initializer_list>
#include <memory>
#include <mutex>

namespace mvnbind {

class DukException : public std::exception {
public:
    explicit DukException(std::string text) : message(std::move(text)) {}
    const char* what() const noexcept override { return message.c_str(); }

private:
    std::string message;
};

/// A call into a script failed. The message is the script's error with its traceback.
class DukErrorException : public DukException {
public:
    using DukException::DukException;
};

/// A call into a script was abandoned because its scripts had run too long.
class ScriptTimeoutException : public DukErrorException {
public:
    using DukErrorException::DukErrorException;
};

namespace detail {
class Interpreter;
}

/// What the scripts of one context may take of the host.
struct ContextLimits {
    std::chrono::milliseconds runTime{5000};
    /// An allocation that would make the heap hold more fails, as when the system has no memory left.
    size_t heapBytes = size_t{256} << 20;
};

/// Script objects never own native objects, and a native object has at most one script object, which lives until it is
/// invalidated. An exception that leaves a bound function becomes a script error with the same text.
///
/// No script may hold up the host or take its memory. Each call into the context from outside gives its scripts, and
/// the native functions that they call, a time to finish, less the time that the user takes to answer a message box or
/// a file dialog. When it has passed, they end with the error "RangeError: execution timeout", which no catch in a
/// script stops. A call that would pass over the error in silence, such as an event, shows it in a "Script Error" box
/// instead.
class Context {
public:
    using Arguments = std::initializer_list<Value>;
    using Limits = ContextLimits;

    struct Evaluation {
        bool succeeded = false;
        /// The text form of the code's value, or of its error.
        std::string text;
    };

    /// Null when the interpreter cannot be created.
    static std::unique_ptr<Context> create(const Limits& limits = {});
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    /// Runs `code` as global code.
    Evaluation evaluate(std::string_view code);

    /// False when the global cannot be written, as with "undefined".
    bool setGlobal(std::string_view name, const Value& value);

    /// Offers a function or lambda as a global function. Classes are offered through `mvnbind::Class`.
    template <typename Function>
    void function(const char* name, Function nativeFunction) {
        addFunction(name, detail::makeFunction(nativeFunction));
    }

    /// Every member that scripts use on an object of this class, or of one declared as derived from it, runs with
    /// `mutex` held. The mutex outlives the context.
    void guardClass(const std::type_info& type, std::recursive_mutex& mutex);

    /// Calls a method of the script object of `object`. Throws `DukErrorException` when the method is missing or fails,
    /// or when its result does not convert to `Result`, and `ScriptTimeoutException` when it ran out of time.
    template <typename Result = void>
    Result callScriptMethod(const ObjectRef& object, std::string_view name, Arguments arguments = {}) {
        static_assert(!std::is_same_v<Result, const char*> && !std::is_same_v<Result, std::string_view>);
        if constexpr (std::is_void_v<Result>) {
            callForResult(object, name, arguments, nullptr);
        } else {
            detail::Argument result = callForResult(object, name, arguments, &detail::Convert<Result>::kParameter);
            return detail::Convert<Result>::get(result);
        }
    }

    /// Calls a handler that scripts need not define: a missing or failing method is passed over in silence.
    void callScriptEvent(const ObjectRef& object, std::string_view name, Arguments arguments = {}) noexcept;

    /// Cuts the script object of `object` loose, if it has one: its members raise an error from now on.
    void invalidate(const ObjectRef& object);

    /// Frees what scripts can no longer reach, also what only a finalizer was keeping.
    void collectGarbage();

    /// How much longer the scripts that run at the moment may run; the whole time when none runs.
    std::chrono::nanoseconds timeLeft() const;

    /// This context's one `T`, made on first use: a home for native objects that scripts make. It ends just before the
    /// interpreter does.
    template <typename T>
    T& getAttachment() {
        std::shared_ptr<void>& attachment = findAttachment(typeid(T));
        if (!attachment)
            attachment = std::make_shared<T>();
        return *static_cast<T*>(attachment.get());
    }

private:
    template <typename T>
    friend class Class;
    using Upcast = void* (*)(void*);

    struct Attachment {
        const std::type_info* type = nullptr;
        std::shared_ptr<void> object;
    };

    Context() = default;

    std::shared_ptr<void>& findAttachment(const std::type_info& type);
    detail::Argument callForResult(const ObjectRef& object, std::string_view name, Arguments arguments,
                                   const detail::Parameter* resultType);

    void addFunction(const char* name, const detail::Callable& callable);
    void addClass(const std::type_info& type);
    void setBase(const std::type_info& type, const std::type_info& base, Upcast upcast);
    void addConstructor(const std::type_info& type, const char* name, const detail::Callable& factory);
    void addMethod(const std::type_info& type, const char* name, const detail::Callable& callable);
    void addProperty(const std::type_info& type, const char* name, const detail::Callable& getter,
                     const detail::Callable& setter);

    std::unique_ptr<detail::Interpreter> interpreter;
    std::vector<Attachment> attachments;
};

} // namespace mvnbind
