/*
 * Binds small C++ types to a script context, runs script text and compares the text of the result
 * or error. The tests follow values and objects in both directions: conversion, the class and
 * lifetime of native objects, calls from native code into scripts, and the limits on time and
 * memory. The rows of one `expectScripts` table share a context and run in order, so later rows
 * use the globals of earlier ones.
 */
#include "engine/script/Class.h"
#include "tests/support/Desktop.h"
#include "tests/support/script/Scripts.h"

#include <gmock/gmock.h>

#include <stdexcept>

namespace {

using mvnbind::Class;
using testing::StartsWith;
using testing::ThrowsMessage;

// One text covers a `this` without a native object, with one of another class, and with one that
// is gone.
constexpr const char* kInvalidThis = "Error: Invalid native object for 'this'";

struct View {
    virtual ~View() = default;
    int width = 40;
};

struct Item : mvnbind::Scriptable {
    // Must be virtual, since `destroy` deletes a whole `Knob` through an `Item` reference.
    virtual ~Item() = default;
    const std::string& getName() const noexcept { return name; }
    void setName(const std::string& text) { name = text; }

    std::string name = "item";
    int userData = 0;
};

// The script base is not the first base, so a pointer that is not cast properly reads nonsense.
struct Knob : View, Item {
    Knob(const char* className, int parameter) : tag(parameter) { name = className; }
    int tag = 0;
};

// No test binds this class, so what scripts see of it depends on the pointer type through which it
// is handed over.
struct FancyKnob : Knob {
    FancyKnob() : Knob("fancy", 7) {}
};

// Has no virtual functions, so its dynamic type cannot be asked for: the static type of the
// pointer is all there is to go by.
struct Gradient {
    int stops = 2;
};

class Binding : public Testing::ScriptTest {
protected:
    Binding() {
        // `length` has no setter and `secret` no getter, so tests can reach for the missing half.
        // `destroy` ends the native object while its script object is still in use.
        Class<Item>(*context)
            .property("name", &Item::getName, &Item::setName)
            .property("length", [](const Item& item) { return item.name.size(); })
            .property("secret", nullptr, &Item::setName)
            .field("userData", &Item::userData)
            .method("setTags", [](Item& item, const std::vector<std::string>& tags) { item.name = tags.at(0); })
            .method("destroy", [](Item& item) { delete &item; });
        Class<Knob>(*context)
            .base<Item>()
            .constructor<const char*, int>("Knob")
            .field("tag", &Knob::tag)
            .field("width", &View::width);
        Class<Gradient>(*context).field("stops", &Gradient::stops);
        // A null pointer is a valid argument here, and a null text comes back to the script as
        // null.
        context->function("nameOf", [](const Item* item) { return item ? item->name.c_str() : nullptr; });
        // Dereferences without a check: the calls in these tests must be refused during
        // conversion, before the body runs.
        context->function("tagOf", [](Knob* knob) { return knob->tag; });
    }

    // The value is converted on the way in and again on the way out, both times as exactly `T`,
    // which each caller names.
    template <typename T>
    void bindEcho(const char* name) {
        context->function(name, [](T value) { return value; });
    }
};

TEST_F(Binding, ConvertsArgumentsAndResults) {
    bindEcho<int32_t>("int32");
    bindEcho<uint32_t>("uint32");
    // The 8-bit types keep the low byte, so 257 gives 1 and 255 as a signed char gives -1. The
    // 32-bit types clamp instead: -1 becomes 0 unsigned, and 1e30 becomes 2147483647.
    bindEcho<uint8_t>("uint8");
    bindEcho<char>("int8");
    // A float holds 24 significant bits, so 16777217, which is 2^24 + 1, comes back as 16777216.
    bindEcho<float>("single");
    bindEcho<bool>("flag");
    bindEcho<const char*>("cString");
    // Keeps the length beside the bytes, so a text with a zero in the middle still has length 3.
    bindEcho<std::string>("text");
    bindEcho<std::string_view>("view");
    bindEcho<std::vector<std::string>>("texts");
    context->function("pair", [](int, bool) {});

    // The number in an error is not always the position in the call: `texts(['a', 2])` reports 1
    // although the array is argument 0. When both arguments of `pair` are wrong, the second is
    // named.
    expectScripts({
        {"[int32(2.9), int32(-2.9), int32(NaN), int32(1e30), int32(1, 'extra')]", "2,-2,0,2147483647,1"},
        {"[uint32(-1), uint32(4e9), uint8(257), int8(255)]", "0,4000000000,1,-1"},
        {"[single(0.5), single(16777217), flag(true), flag(false)]", "0.5,16777216,true,false"},
        {"[cString('a'), text('b\\0c').length, view('d'), text('')]", "a,3,d,"},
        {"JSON.stringify([texts(['a', 'b']), texts([])])", R"([["a","b"],[]])"},
        {"pair(1, true)", "undefined"},
        {"int32('1')", "Error: Argument 0: expected int32_t, got string"},
        {"uint32()", "Error: Argument 0: expected uint32_t, got undefined"},
        {"uint8(null)", "Error: Argument 0: expected uint8_t, got null"},
        {"int8(true)", "Error: Argument 0: expected char, got boolean"},
        {"single({})", "Error: Argument 0: expected float, got object"},
        {"cString(1)", "Error: Argument 0: expected string, got number"},
        {"text(Uint8Array.allocPlain(1))", "Error: Argument 0: expected std::string, got buffer"},
        {"texts('a')", "TypeError: Argument 0: expected array, got string"},
        {"texts(['a', 2])", "Error: Argument 1: expected std::string, got number"},
        {"pair('both', 0)", "Error: Argument 1: expected bool, got number"},
    });
}

TEST_F(Binding, ConstructsObjectsWithInheritedMembers) {
    // The order matters, as `destroy` ends the knob that the rows before it use.
    // `Knob.prototype.tag` runs the getter on the prototype, which has no native object. Members
    // can be neither deleted nor enumerated. After `destroy` the script object remains but must
    // know that its native object is gone, both as `this` and as an argument.
    expectScripts({
        {"Knob('big', 3)", "Error: Constructor must be called with new T()."},
        {"new Knob(1, 'x')", "Error: Argument 1: expected int32_t, got string"},
        {"var knob = new Knob('big', 3); [knob.name, knob.tag, knob.width, knob instanceof Knob]", "big,3,40,true"},
        {"knob.name = 'small'; knob.userData = 9; [nameOf(knob), knob.length, knob.userData]", "small,5,9"},
        {"knob.length = 1", "TypeError: Property does not have getter or setter."},
        {"knob.secret", "TypeError: Property does not have getter or setter."},
        {"[delete Knob.prototype.tag, Object.keys(Knob.prototype).length]", "false,0"},
        {"Knob.prototype.tag", kInvalidThis},
        {"knob.destroy(); knob.name", kInvalidThis},
        {"nameOf(knob)", "Error: Argument 0: invalid native object."},
    });
}

TEST_F(Binding, ChecksTheClassOfObjects) {
    Item item;
    Gradient gradient;
    context->setGlobal("item", &item);
    context->setGlobal("gradient", &gradient);

    // A missing argument counts as null for a pointer. Giving the gradient the prototype of `Knob`
    // lends it the members but not the type: the check goes by the native object, or `tag` would
    // read memory of a `Gradient` as a `Knob`. Likewise `destroy` on the gradient must fail before
    // it deletes an object on the stack.
    expectScripts({
        {"[nameOf(item), nameOf(null) === null, nameOf() === null]", "item,true,true"},
        {"nameOf(3)", "Error: Argument 0: expected native object, got number"},
        {"nameOf({})", "Error: Argument 0: expected native object (missing type_info)"},
        {"tagOf(item)", "Error: Argument 0: wrong type of native object"},
        {"item.destroy.call(gradient)", kInvalidThis},
        {"item.destroy.call(undefined)", kInvalidThis},
        {"Object.setPrototypeOf(gradient, Knob.prototype); gradient.tag", kInvalidThis},
        {"tagOf(gradient)", "Error: Argument 0: wrong type of native object"},
    });
}

TEST_F(Binding, GivesEachObjectOneScriptObjectOfItsBestKnownClass) {
    Knob knob("plain", 1);
    FancyKnob fancy;
    // Both knobs arrive as `Item*`. The first is recognized as a `Knob` by its dynamic type. The
    // type of `fancy` is unbound, so it is taken as an `Item` and its `tag` is undefined, which
    // joins as empty text, as the null at the end does.
    context->setGlobal("items", std::vector<Item*>{&knob, &fancy, nullptr});
    EXPECT_EQ(evaluate("items[1].mark = 5; [items[0].tag, items[1].name, items[1].tag, items[2]]"), "1,fancy,,");

    // As `Knob*` more is known of `fancy`: the same script object gains the class, so `tag` is now
    // 7 and `mark` is still 5.
    context->setGlobal("knobs", std::vector<Knob*>{&knob, &fancy});
    EXPECT_EQ(evaluate("[knobs[0] === items[0], knobs[1].mark, knobs[1].tag]"), "true,5,7");
}

TEST_F(Binding, FindsAnObjectThroughAnyBaseEvenWhenTheBaseIsDeclaredLate) {
    struct Shape : View, Gradient {
    } shape;
    // Handed over while `Shape` is still unbound. Its class and base are declared only afterwards
    // and must count for this object too.
    context->setGlobal("shape", &shape);
    Class<Shape>(*context).base<Gradient>();
    // The cast moves the pointer past `View`, so the address differs from that of `shape`, and
    // comparing addresses alone would not find the object.
    context->setGlobal("gradient", static_cast<Gradient*>(&shape));
    EXPECT_EQ(evaluate("Object.freeze(shape); [shape === gradient, shape.stops]"), "true,2");

    // The native object lives on, but its script object is cut off for good, frozen or not.
    // Handing `shape` over again therefore makes a new one.
    context->invalidate(static_cast<Gradient*>(&shape));
    EXPECT_EQ(evaluate("shape.stops"), kInvalidThis);
    context->setGlobal("again", &shape);
    EXPECT_EQ(evaluate("[again === shape, again.stops]"), "false,2");
}

TEST_F(Binding, KeepsAScriptObjectWhileItsNativeObjectLives) {
    Item item;
    context->setGlobal("item", &item);
    // Drops the script's last reference and collects garbage. The binding must still hold the
    // script object, or `mark` would be lost when the item is handed over again.
    evaluate("item.mark = 1; Duktape.fin(item, function(self) { self.name = 'too late'; }); item = null; Duktape.gc()");
    context->setGlobal("item", &item);
    EXPECT_EQ(evaluate("item.mark"), "1");
    EXPECT_EQ(item.getScriptContext(), context.get());

    // The item outlives the context, so its pointer back must be cleared or it would dangle. The
    // script's finalizer must not reach the item either, so the name stays as it was.
    context.reset();
    EXPECT_EQ(item.getScriptContext(), nullptr);
    EXPECT_EQ(item.name, "item");
}

TEST_F(Binding, NoticesAnObjectThatDiesWhileItsArgumentsAreRead) {
    // Reading the array runs a getter that destroys the knob. `this` must therefore be checked
    // after the arguments are converted, or `setTags` would write into freed memory.
    EXPECT_EQ(evaluate("var knob = new Knob('k', 0), tags = [];"
                       "Object.defineProperty(tags, 0, {get: function() { knob.destroy(); return 'a'; }});"
                       "knob.setTags(tags)"),
              kInvalidThis);
}

TEST_F(Binding, TurnsNativeExceptionsIntoScriptErrorsAndReplacesMembers) {
    Item item;
    context->setGlobal("item", &item);
    // Binding `name` again replaces the property with a method. The percent sign shows that the
    // message is not used as a format string.
    Class<Item>(*context).method("name", [](Item&) { throw std::runtime_error("100%s broken"); });
    EXPECT_EQ(evaluate("try { item.name(); } catch (error) { error.message }"), "100%s broken");
    EXPECT_FALSE(context->setGlobal("undefined", 1));
}

TEST_F(Binding, CallsScriptMethods) {
    Knob knob("k", 4);
    Item other;
    context->setGlobal("knob", &knob);
    // `seen` is assigned without `var`, so it becomes a global, and the test can read what a call
    // without a result received.
    evaluate("knob.join = function(a, b, c) { return seen = [this.tag, a, b, c && c.name].join(); };"
             "knob.fail = function() { throw undefined; }; knob.number = 1; knob.deep = function() { null.x; };");

    EXPECT_EQ(context->callScriptMethod<std::string>(&knob, "join", {0.5f, "text", &other}), "4,0.5,text,item");

    const auto failsWith = [](const char* text) { return ThrowsMessage<mvnbind::DukErrorException>(StartsWith(text)); };
    EXPECT_THAT([&] { context->callScriptMethod(&knob, "none"); }, failsWith("ReferenceError: Method does not exist"));
    EXPECT_THAT([&] { context->callScriptMethod(&knob, "number"); }, failsWith("TypeError: Property is not callable"));
    EXPECT_THAT([&] { context->callScriptMethod(&knob, "fail"); }, failsWith("undefined"));
    EXPECT_THAT([&] { context->callScriptMethod(&knob, "deep"); },
                failsWith("TypeError: cannot read property 'x' of null\n    at "));
    // The result is text where a bool is wanted. Its index is -1 because Duktape counts from the
    // top of the stack with negative numbers.
    EXPECT_THAT([&] { context->callScriptMethod<bool>(&knob, "join"); },
                failsWith("Error: Argument -1: expected bool, got string"));

    // An event has no one to answer to: a missing, uncallable or failing method is passed over.
    // Only `join` leaves a trace, with an empty last part for the absent `c`.
    for (const char* name : {"none", "number", "fail", "join"})
        context->callScriptEvent(&knob, name, {1, true});
    EXPECT_EQ(evaluate("seen"), "4,1,true,");
}

TEST_F(Binding, LetsNativeCodeCallBackFromACoroutineAndEndsEndlessRecursion) {
    context->function("run", [this](const std::string& code) { return evaluate(code); });
    // The call arrives on the coroutine's stack, not the main one, and the nested evaluation has
    // to work from there.
    EXPECT_EQ(evaluate("Duktape.Thread.resume(new Duktape.Thread(function() { return run('6 * 7'); }))"), "42");
    // Each level passes through native code and so uses the native stack too. The recursion must
    // end in a script error before that stack runs out, here in fewer than 100 levels.
    EXPECT_THAT(evaluate("var depth = 0; function again() { ++depth; return run('again()'); } again()"),
                testing::HasSubstr("RangeError"));
    EXPECT_EQ(evaluate("run('depth < 100')"), "true");
}

/// Scripts that take their time from the test's clock, as a long computation would, and a heap small enough to fill.
class ScriptLimits : public testing::Test {
protected:
    ScriptLimits() {
        const Class<Item> items(*context);
        context->setGlobal("item", &item);
        // Moves the test's clock forward, so a script can use up seconds without the test waiting
        // for them.
        context->function("wait", [this](int milliseconds) { time.skip(milliseconds); });
        context->function("fire", [this](const std::string& event) { context->callScriptEvent(&item, event); });
        context->function("ask", [] { Fendrel::showMessage("Question", "?"); });
    }

    std::string evaluate(std::string_view code) { return Testing::evaluate(*context, code); }

    static constexpr const char* kTimeout = "RangeError: execution timeout";

    // The context is declared last and so ends first: finalizers that run then still find the
    // item, the clock and the message log.
    Testing::GuiTime time;
    Testing::MessageLog boxes;
    Item item;
    std::unique_ptr<mvnbind::Context> context = mvnbind::Context::create({.heapBytes = size_t{1} << 20});
};

TEST_F(ScriptLimits, AbandonsEveryWayInOnceItsTimeHasPassed) {
    // The limit lies at 5000 ms, and each row gets it anew although the clock goes on. In the
    // third row the script catches the error and loops again, which must not save it.
    Testing::expectScripts(*context, {
                                         {"wait(4999); 'in time'", "in time"},
                                         {"wait(5001); while (true) {}", kTimeout},
                                         {"wait(5001); for (;;) { try { while (true) {} } catch (e) {} }", kTimeout},
                                         {"fire('none'); 1 + 1", "2"},
                                     });
    EXPECT_THAT(boxes.lines(), testing::IsEmpty());

    // Each instruction here calls a native function that takes long, and few of them run before the time is checked.
    const Fendrel::Instant start = Fendrel::steadyNow();
    // Each turn adds 20 ms, so 250 turns use up the 5000.
    EXPECT_EQ(evaluate("for (;;) wait(20)"), kTimeout);
    EXPECT_LT(Fendrel::steadyNow() - start, std::chrono::seconds(10));

    // What would pass over the error in silence shows it, once for the outermost call.
    evaluate("item.hang = function() { wait(6000); while (true) {} }");
    context->callScriptEvent(&item, "hang");
    EXPECT_THAT([&] { context->callScriptMethod(&item, "hang"); },
                ThrowsMessage<mvnbind::ScriptTimeoutException>(kTimeout));
    // The event inside must not swallow the timeout: it ends the outer script as well, and
    // 'carried on' is not reached.
    EXPECT_EQ(evaluate("fire('hang'); 'carried on'"), kTimeout);
    EXPECT_THAT(boxes.lines(), testing::ElementsAre(std::string("Script Error: ") + kTimeout,
                                                    std::string("Script Error: ") + kTimeout));

    // Finalizers run while garbage is collected and while the heap ends.
    evaluate("function leave() { var o = {}; o.self = o; Duktape.fin(o, item.hang); } leave(); leave();");
    context->collectGarbage();
    EXPECT_EQ(evaluate("leave(); 'left'"), "left");
    context.reset();
}

TEST_F(ScriptLimits, GivesAFinalizerThatRunsOutsideEveryCallItsOwnTime) {
    Item first;
    Item second;
    context->setGlobal("first", &first);
    context->setGlobal("second", &second);
    // The loop is there so that the finalizer runs long enough for its time to be checked.
    evaluate("var ends = 0; function end() { for (var i = 0; i < 1e4; i++) {} ends++; }"
             "Duktape.fin(first, end); Duktape.fin(second, end); first = second = undefined;");
    context->invalidate(&first);
    // Were the second finalizer timed from an earlier start, it would be abandoned at once and
    // `ends` would stay 1.
    time.skip(6000);
    context->invalidate(&second);
    EXPECT_EQ(evaluate("ends"), "2");
}

TEST_F(ScriptLimits, LeavesTheUserTheirTimeInAMessageBox) {
    evaluate("var idles = 0; item.idle = function() { for (var i = 0; i < 3e5; i++) {} idles++; }");
    Fendrel::interceptMessages([this](const Fendrel::Message&) {
        time.skip(60000);
        // The box's message loop goes on serving the host, which calls in again.
        context->callScriptEvent(&item, "idle");
        return 0;
    });
    // The minute in the box counts neither against the waiting script nor against `idle`, which is
    // called meanwhile.
    EXPECT_EQ(evaluate("wait(4000); ask(); for (var i = 0; i < 3e5; i++) {} idles"), "1");
    // The box stops the count but does not reset it: 3000 before and 3000 after make 6000, which
    // is past the limit.
    EXPECT_EQ(evaluate("wait(3000); ask(); wait(3000); while (true) {}"), kTimeout);
}

TEST_F(ScriptLimits, FailsAnAllocationBeyondTheHeapLimit) {
    // Duktape keeps equal strings only once, so the second row joins with `a.length` to make each
    // one different. The array stays reachable after the error, so the next row has to drop it
    // first. Its text of 3000000 characters is larger than the whole heap of 1048576 bytes.
    Testing::expectScripts(*context,
                           {
                               {"new Array(1e5 + 1).join('x').length", "100000"},
                               {"var a = []; for (;;) a.push(new Array(1000).join(a.length))", "Error: alloc failed"},
                               {"a = undefined; new Array(3e6 + 1).join('x').length", "Error: alloc failed"},
                               {"1 + 1", "2"},
                           });
}

/// At the full size of a heap, a collection takes long, and the interpreter would retry a refused allocation after ten
/// of them, and the allocation of its error after ten more: for a minute and a half, then an error in the error. The
/// scripts here have more than their usual time, so that only the heap can end them, on a machine as slow as it may be.
TEST(ScriptHeap, EndsAScriptThatFillsItWithOneErrorAndHasRoomOnceThatIsFreed) {
    const std::unique_ptr<mvnbind::Context> context = mvnbind::Context::create({.runTime = std::chrono::minutes(2)});
    const Fendrel::Instant start = Fendrel::steadyNow();
    EXPECT_EQ(
        Testing::evaluate(*context, "var a = []; while (true) a.push({k: a.length, v: [1, 2, 3, 4, 5, 6, 7, 8]});"),
        "Error: alloc failed");
    EXPECT_LT(Fendrel::steadyNow() - start, std::chrono::seconds(30));
    // The first row shows that the heap was really filled, the second that dropping the array
    // gives its room back.
    Testing::expectScripts(*context, {
                                         {"a.length > 5e5", "true"},
                                         {"a = undefined; new Array(1e5 + 1).join('x').length", "100000"},
                                     });
}

} // namespace
