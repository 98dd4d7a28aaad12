// The pieces that the editor is put together from. An item's first argument is its class in skin.properties. The
// second is the parameter that it shows and changes, or -1 for none.

// Without a size, the item keeps the one that its skin gives it.
function place(parent, item, x, y, width, height) {
    parent.addView(item);
    item.x = x;
    item.y = y;
    if (width !== undefined) {
        item.width = width;
        item.height = height;
    }
    return item;
}

// Calls `action` whenever the item's parameter changes, whether by the mouse, the host or a preset.
function follow(item, action) {
    item.wantAutomationNotifications = true;
    item.whenAutomated = action;
    item.whenChanged = action;
}

// A canvas keeps its picture, so `draw` runs only once.
function addPicture(parent, skinClass, x, y, width, height, draw) {
    var canvas = place(parent, new Canvas(skinClass, -1), x, y, width, height);
    canvas.mouseEnabled = false;
    canvas.draw = function () {
        this.setAntialiasMode(true);
        draw.call(this);
    };
    return canvas;
}

// A card with its name on it. The items go on the panel that it answers, which lies over the card, so that a section
// that is switched off can be dimmed as a whole.
function addSection(name, x, y, width, height) {
    var card = place(window, new Panel("section"), x, y, width, height);
    addPicture(card, name, 0, 0, width, height, function () {
        this.startPath();
        this.addRoundedRect(0.5, 0.5, width - 1, height - 1, 9);
        fillShaded(this, 0, height);
        stroke(this, "edge", 1);
    });
    var section = place(card, new Panel("section"), 0, 0, width, height);
    addPicture(section, name, 0, 0, width, height, function () {
        drawLabel(this, "font", "accent", name.toUpperCase(), 16, 10, 90, 20, kLeft);
    });
    return section;
}

// How much of a section shows while it is switched off.
var kOffAlpha = 0.35;

// The switch that turns a section on and off. It stays lit on the card while the rest of the section dims. `action`,
// if given, is called after each change too.
function addSectionSwitch(section, parameter, x, y, action) {
    var button = addSwitch(section.getParent(), parameter, x, y);
    function showState() {
        section.alpha = plugin.getParameter(parameter) > 0.5 ? 1 : kOffAlpha;
        if (action !== undefined)
            action();
    }
    follow(button, showState);
    showState();
    return button;
}

function addKnob(parent, skinClass, parameter, name, xcenter, y) {
    var knob = new Knob(skinClass, parameter);
    parent.addView(knob);
    knob.xcenter = xcenter;
    knob.y = y;
    addPicture(parent, "knobFace", knob.x, y, knob.width, knob.height, drawKnobFace);
    knob.toFront();
    addCaption(parent, parameter, name, xcenter, y + knob.height + 4);
    return knob;
}

function drawKnobFace() {
    var size = this.width;
    this.startPath();
    this.addArc(5, 5, size - 10, size - 10, 120, 60, true);
    stroke(this, "track", 4);

    this.startPath();
    this.addEllipse(11, 14, size - 22, size - 22);
    fill(this, "shadow");

    this.startPath();
    this.addEllipse(12, 12, size - 24, size - 24);
    fillShaded(this, 12, size - 12);
    stroke(this, "edge", 1);
}

// A name, and the parameter's value below it.
function addCaption(parent, parameter, name, xcenter, y) {
    place(parent, new TextBox("label", -1), xcenter - 36, y, 72, 14).text = name;
    place(parent, new ParameterDisplayer("value", parameter), xcenter - 36, y + 15, 72, 16);
}

function addSwitch(parent, parameter, x, y) {
    return place(parent, new Button("switch", parameter), x, y);
}
