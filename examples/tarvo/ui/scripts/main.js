// The editor's layout. The engine runs every script in this folder and then calls main(), each time that the editor
// opens. The names in capitals are the ids in parameters.json, which stand for the parameters' indices.

var kWidth = 920;
var kHeight = 480;

function main() {
    addBackdrop();
    addPresetBar(292, 18);
    addMeters("IN", "plugin.input", 22);
    addMeters("OUT", "plugin.output", 882);

    var drive = addSection("drive", 58, 68, 156, 220);
    addKnob(drive, "driveKnob", DRIVE, "Amount", 78, 42);
    addSectionSwitch(drive, DRIVE_ON, 110, 11);

    addFilter(addSection("filter", 224, 68, 638, 220));

    var chorus = addSection("chorus", 58, 298, 180, 164);
    addKnob(chorus, "chorusKnob", CHORUS_RATE, "Rate", 50, 46);
    addKnob(chorus, "chorusKnob", CHORUS_MIX, "Mix", 130, 46);

    var delay = addSection("delay", 248, 298, 256, 164);
    addKnob(delay, "delayKnob", DELAY_TIME, "Time", 48, 46);
    addKnob(delay, "delayKnob", DELAY_FEEDBACK, "Feedback", 128, 46);
    addKnob(delay, "delayKnob", DELAY_MIX, "Mix", 208, 46);

    var reverb = addSection("reverb", 514, 298, 180, 164);
    addKnob(reverb, "reverbKnob", REVERB_DECAY, "Decay", 50, 46);
    addKnob(reverb, "reverbKnob", REVERB_MIX, "Mix", 130, 46);

    var output = addSection("output", 704, 298, 158, 164);
    addKnob(output, "outputKnob", OUTPUT, "Level", 48, 46);
    addSwitch(output, LIMITER, 102, 69);
    addCaption(output, LIMITER, "Limiter", 119, 114);
}

// The engine calls these three, and reports an error if one is missing.
function beginEdit(parameter) {}
function endEdit(parameter) {}
function whenClosed() {}

// The window takes the size of what is in it, so this also sets the editor's size.
function addBackdrop() {
    addPicture(window, "backdrop", 0, 0, kWidth, kHeight, function () {
        this.startPath();
        this.addRect(0, 0, kWidth, kHeight);
        fillShaded(this, 0, kHeight);
        drawLabel(this, "logoFont", "logoColor", "TARVO", 58, 18, 110, 32, kLeft);
        drawLabel(this, "font", "textColor", "MULTI-EFFECT", 162, 24, 100, 28, kLeft);
        drawLabel(this, "font", "textColor", "veltrane", 762, 24, 100, 28, kRight);
    });
}

function addMeters(name, provider, x) {
    for (var channel = 0; channel < 2; ++channel) {
        var meter = place(window, new VuMeter("meter"), x + 9 * channel, 96);
        meter.channel = channel;
        meter.provider = provider;
    }
    place(window, new TextBox("label", -1), x - 12, 442, 40, 16).text = name;
}
