// The filter's section: its response curve, its type, and the knobs of the filter and of the LFO that sweeps it.

// How far a full sweep turns the cutoff knob to each side: the link's "k" in the preset, over the knob's range.
var kSweepReach = 0.25 / 0.8;

function addFilter(section) {
    var response = addResponse(section, 16, 44);
    function redrawResponse() {
        response.alpha = plugin.getParameter(FILTER_ON) > 0.5 ? 1 : 0.25;
        response.refresh();
    }

    follow(addSwitch(section, FILTER_ON, 588, 11), redrawResponse);
    ["lowpass", "highpass", "bandpass"].forEach(function (type, index) {
        follow(place(section, new Button(type, FILTER_TYPE), 386 + 48 * index, 44), redrawResponse);
    });

    var cutoff = addKnob(section, "cutoffKnob", CUTOFF, "Cutoff", 326, 90);
    var resonance = addKnob(section, "filterKnob", RESONANCE, "Resonance", 412, 90);
    var sweep = addKnob(section, "filterKnob", SWEEP, "Sweep", 498, 90);
    addKnob(section, "filterKnob", SWEEP_RATE, "Rate", 584, 90);

    function showSweep() {
        cutoff.secondaryArcStart = Math.max(cutoff.value - sweep.value * kSweepReach, 0);
        cutoff.secondaryArcEnd = Math.min(cutoff.value + sweep.value * kSweepReach, 1);
    }

    follow(resonance, redrawResponse);
    follow(sweep, showSweep);
    follow(cutoff, function () {
        redrawResponse();
        showSweep();
    });
}

function addResponse(section, x, y) {
    var response = place(section, new Waveform("response"), x, y);
    response.sampleSource = "filter";
    addPicture(section, "responseGrid", x, y, response.width, response.height, drawResponseGrid);
    response.toFront();
    return response;
}

function drawResponseGrid() {
    this.startPath();
    this.addRoundedRect(0, 0, this.width, this.height, 6);
    fill(this, "screen");

    this.startPath();
    [30, 100, 300, 1000, 3000, 10000].forEach(function (hz) {
        // The curve spans the range of the MIDI notes.
        var note = 69 + 12 * Math.log(hz / 440) / Math.LN2;
        var x = Math.round(this.width * note / 127.5) + 0.5;
        this.beginSubpath(x, 0);
        this.addLine(x, this.height);
        var text = hz < 1000 ? String(hz) : hz / 1000 + "k";
        drawLabel(this, "font", "textColor", text, x - 33, this.height - 16, 30, 14, kRight);
    }, this);

    // A line every 15 dB.
    for (var row = 1; row < 4; ++row) {
        var y = Math.round(this.height * row / 4) + 0.5;
        this.beginSubpath(0, y);
        this.addLine(this.width, y);
    }
    stroke(this, "line", 1);
}
