/*
 * Carries calls from native code into the scripts of one heap, and puts native functions and
 * classes where those scripts find them. Evaluation, global writes and method calls open an
 * Interpreter::Entry for the script time, then a ScopedStack, and work inside runProtected, so
 * that a script error comes back as a value on the stack. What becomes of the error differs:
 * evaluate returns its text, callForResult throws it, and callScriptEvent drops it unless the time
 * ran out. The registration methods run outside that protection and leave the stack level.
 */
#include "engine/script/Context.h"

#include "engine/script/Interpreter.h"
#include "engine/script/Stack.h"
#include "platform/os/Messages.h"

namespace mvnbind {
namespace {

using detail::Member;

/// Room on the interpreter's stack for a call with its arguments and the values needed to convert them.
constexpr duk_idx_t kWorkingRoom = 32;

constexpr duk_uint_t kMethodFlags = DUK_DEFPROP_HAVE_VALUE | DUK_DEFPROP_SET_WEC | DUK_DEFPROP_FORCE;
// Scripts can neither enumerate nor reconfigure an accessor. The force flag still lets a repeated
// registration replace it.
constexpr duk_uint_t kAccessorFlags =
    DUK_DEFPROP_HAVE_GETTER | DUK_DEFPROP_HAVE_SETTER | DUK_DEFPROP_CLEAR_EC | DUK_DEFPROP_FORCE;

/// Leaves the stack as it found it.
class ScopedStack {
public:
    explicit ScopedStack(duk_context* thread) : duk(thread), top(duk_get_top(thread)) {}
    ~ScopedStack() { duk_set_top(duk, top); }
    ScopedStack(const ScopedStack&) = delete;
    ScopedStack& operator=(const ScopedStack&) = delete;

private:
    duk_context* duk;
    duk_idx_t top;
};

/// Runs `work` so that a script error ends only it. The value on top of its stack, or the error, is left behind.
template <typename Work>
bool runProtected(duk_context* duk, Work work) {
    const auto run = [](duk_context* thread, void* data) -> duk_ret_t {
        duk_require_stack(thread, kWorkingRoom);
        // The work of setGlobal leaves nothing of its own on the stack, so this value is what the
        // 1 returned below then refers to.
        duk_push_undefined(thread);
        (*static_cast<Work*>(data))();
        return 1;
    };
    return duk_safe_call(duk, run, &work, 0, 1) == DUK_EXEC_SUCCESS;
}

/// Leaves the script object of `object` on the stack, with its property `name` above it.
void pushMethod(detail::Interpreter& interpreter, const ObjectRef& object, std::string_view name) {
    // Reading a property of null raises a script error, so this must run inside runProtected. For
    // a null pointer callForResult therefore throws, while callScriptEvent stays silent.
    if (object.pointer == nullptr)
        duk_push_null(interpreter.duk());
    else
        interpreter.objects().push(object);
    duk_get_prop_lstring(interpreter.duk(), -1, name.data(), name.size());
}

void callPushedMethod(detail::Interpreter& interpreter, Context::Arguments arguments) {
    // duk_call_method wants the function below its `this`, and pushMethod left them the other way
    // round. Of the 32 slots reserved, the undefined, the function and `this` take three, which
    // leaves 29 for the arguments and their conversion.
    duk_swap_top(interpreter.duk(), -2);
    for (const Value& argument : arguments)
        detail::pushValue(interpreter.duk(), interpreter.objects(), argument);
    duk_call_method(interpreter.duk(), static_cast<duk_idx_t>(arguments.size()));
}

// The conversion may run a toString of the script, so callers use this while their Entry still
// lasts. The text is copied, because the stack slot that holds it is dropped soon after.
std::string errorText(duk_context* duk) {
    duk_size_t length = 0;
    const char* text = duk_safe_to_lstring(duk, -1, &length);
    return {text, length};
}

void reportAbandoned(const std::string& error) {
    try {
        Fendrel::showMessage("Script Error", error);
    } catch (const std::exception&) {
        // There is no memory for the box.
    }
}

} // namespace

std::unique_ptr<Context> Context::create(const Limits& limits) {
    // std::make_unique cannot reach the private constructor.
    std::unique_ptr<Context> context(new Context);
    context->interpreter = std::make_unique<detail::Interpreter>(*context, limits);
    return context->interpreter->duk() != nullptr ? std::move(context) : nullptr;
}

Context::~Context() {
    // One by one, because the end of an attachment may run a script that asks for another.
    while (!attachments.empty()) {
        // The object is moved out first and ends with the loop body, when the list is already
        // whole again. An attachment added meanwhile is taken by the next round. The interpreter
        // still exists during all this.
        const Attachment last = std::move(attachments.back());
        attachments.pop_back();
    }
}

// A type asked for the first time gets an empty slot, which getAttachment recognizes by its null
// pointer and fills.
std::shared_ptr<void>& Context::findAttachment(const std::type_info& type) {
    for (Attachment& attachment : attachments) {
        // Compares the types and not their addresses, since one type can have several type_info
        // objects across modules.
        if (*attachment.type == type)
            return attachment.object;
    }
    return attachments.emplace_back(Attachment{&type, nullptr}).object;
}

Context::Evaluation Context::evaluate(std::string_view code) {
    const detail::Interpreter::Entry entry(*interpreter);
    duk_context* duk = interpreter->duk();
    // Declared after the entry and so undone before it: dropping the last reference to an object
    // can run its finalizer, which then still counts towards this entry's time.
    const ScopedStack scope(duk);
    const bool succeeded =
        runProtected(duk, [&] { duk_eval_lstring(duk, code.empty() ? "" : code.data(), code.size()); });
    return {succeeded, errorText(duk)};
}

bool Context::setGlobal(std::string_view name, const Value& value) {
    const detail::Interpreter::Entry entry(*interpreter);
    duk_context* duk = interpreter->duk();
    const ScopedStack scope(duk);
    return runProtected(duk, [&] {
        detail::pushValue(duk, interpreter->objects(), value);
        duk_put_global_lstring(duk, name.data(), name.size());
    });
}

detail::Argument Context::callForResult(const ObjectRef& object, std::string_view name, Arguments arguments,
                                        const detail::Parameter* resultType) {
    std::string abandoned;
    {
        const detail::Interpreter::Entry entry(*interpreter);
        duk_context* duk = interpreter->duk();
        const ScopedStack scope(duk);
        detail::Argument result;
        const bool succeeded = runProtected(duk, [&] {
            pushMethod(*interpreter, object, name);
            if (duk_is_undefined(duk, -1))
                detail::raiseError(duk, DUK_ERR_REFERENCE_ERROR, "Method does not exist");
            if (!duk_is_callable(duk, -1))
                detail::raiseError(duk, DUK_ERR_TYPE_ERROR, "Property is not callable");
            callPushedMethod(*interpreter, arguments);
            // Converted inside the protection, because a result that does not fit raises a script
            // error. The script value is gone once this method returns, so a Result that merely
            // pointed into it would not last; callScriptMethod refuses those.
            if (resultType != nullptr)
                result = detail::readArgument(duk, interpreter->objects(), -1, *resultType);
        });
        if (succeeded)
            return result;
        // An entry nested in another one's time is not abandoned even when that time is spent. It
        // throws the plain error here, and the outer entry reports the timeout.
        if (!entry.isAbandoned())
            throw DukErrorException(duk_safe_to_stacktrace(duk, -1));
        abandoned = errorText(duk);
    }
    // Shown only after the block has closed the entry, because the message loop of the box can
    // call into the context again.
    reportAbandoned(abandoned);
    throw ScriptTimeoutException(abandoned);
}

void Context::callScriptEvent(const ObjectRef& object, std::string_view name, Arguments arguments) noexcept {
    std::string abandoned;
    {
        const detail::Interpreter::Entry entry(*interpreter);
        duk_context* duk = interpreter->duk();
        const ScopedStack scope(duk);
        const bool succeeded = runProtected(duk, [&] {
            pushMethod(*interpreter, object, name);
            if (duk_is_callable(duk, -1))
                callPushedMethod(*interpreter, arguments);
        });
        if (succeeded || !entry.isAbandoned())
            return;
        // Copying the text can fail for want of memory, and an exception that left this noexcept
        // function would end the process.
        try {
            abandoned = errorText(duk);
        } catch (const std::exception&) {
            return;
        }
    }
    reportAbandoned(abandoned);
}

void Context::guardClass(const std::type_info& type, std::recursive_mutex& mutex) {
    interpreter->guardClass(type, mutex);
}

void Context::invalidate(const ObjectRef& object) {
    interpreter->objects().invalidate(object);
}

std::chrono::nanoseconds Context::timeLeft() const {
    return interpreter->timeLeft();
}

void Context::collectGarbage() {
    const detail::Interpreter::Entry entry(*interpreter);
    // The first pass runs the finalizers, and the second frees their objects.
    duk_gc(interpreter->duk(), 0);
    duk_gc(interpreter->duk(), 0);
}

void Context::addFunction(const char* name, const detail::Callable& callable) {
    interpreter->pushFunction({Member::Kind::kFunction, nullptr, callable});
    duk_put_global_string(interpreter->duk(), name);
}

void Context::addClass(const std::type_info& type) {
    interpreter->objects().classOf(type);
}

void Context::setBase(const std::type_info& type, const std::type_info& base, Upcast upcast) {
    detail::ObjectTable& objects = interpreter->objects();
    objects.setBase(objects.classOf(type), objects.classOf(base), upcast);
}

void Context::addConstructor(const std::type_info& type, const char* name, const detail::Callable& factory) {
    duk_context* duk = interpreter->duk();
    interpreter->pushFunction({Member::Kind::kConstructor, nullptr, factory});
    // With the class's prototype on the function, an object made by `new` inherits the members
    // before the native object is bound to it. The index -2 below is the function, as the
    // prototype lies on top of it.
    duk_push_heapptr(duk, interpreter->objects().classOf(type).prototype);
    duk_put_prop_string(duk, -2, "prototype");
    duk_put_global_string(duk, name);
}

void Context::addMethod(const std::type_info& type, const char* name, const detail::Callable& callable) {
    duk_context* duk = interpreter->duk();
    const ScopedStack scope(duk);
    duk_push_heapptr(duk, interpreter->objects().classOf(type).prototype);
    duk_push_string(duk, name);
    // The member keeps the address of `type`, which is fine because type_info objects last as long
    // as the program.
    interpreter->pushFunction({Member::Kind::kMethod, &type, callable});
    duk_def_prop(duk, -3, kMethodFlags);
}

void Context::addProperty(const std::type_info& type, const char* name, const detail::Callable& getter,
                          const detail::Callable& setter) {
    duk_context* duk = interpreter->duk();
    const ScopedStack scope(duk);
    duk_push_heapptr(duk, interpreter->objects().classOf(type).prototype);
    duk_push_string(duk, name);
    // Both slots are always filled. A callable without `invoke` becomes a function that raises an
    // error, so a write to a read-only property does not pass unnoticed.
    interpreter->pushFunction({Member::Kind::kMethod, &type, getter});
    interpreter->pushFunction({Member::Kind::kMethod, &type, setter});
    // The prototype lies below the name, the getter and the setter, hence -4, where a method with
    // its single function has -3.
    duk_def_prop(duk, -4, kAccessorFlags);
}

} // namespace mvnbind
