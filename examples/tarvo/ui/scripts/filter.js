// The filter's section: its response curve, its type, and the knobs of the filter and of the LFO that sweeps it.

// How far a full sweep turns the cutoff knob to each side: the link's "k" in the preset, over the knob's range.
var kSweepReach = 0.25 / 0.8;

function addFilter(section) {
    var response = addResponse(section, 16, 44);
    function redrawResponse() {
        response.refresh();
    }

    addSectionSwitch(section, FILTER_ON, 588, 11, redrawResponse);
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

// The frequencies have a strip of their own below the curve, which never reaches into it.
var kScaleHeight = 16;

function addResponse(section, x, y) {
    var response = place(section, new Waveform("response"), x, y);
    response.sampleSource = "filter";
    var curveHeight = response.height;
    addPicture(section, "responseGrid", x, y, response.width, curveHeight + kScaleHeight, function () {
        drawResponseGrid(this, curveHeight);
    });
    response.toFront();
    return response;
}

function drawResponseGrid(canvas, curveHeight) {
    canvas.startPath();
    canvas.addRoundedRect(0, 0, canvas.width, canvas.height, 6);
    fill(canvas, "screen");

    canvas.startPath();
    [30, 100, 300, 1000, 3000, 10000].forEach(function (hz) {
        // The curve spans the range of the MIDI notes.
        var note = 69 + 12 * Math.log(hz / 440) / Math.LN2;
        var x = Math.round(canvas.width * note / 127.5) + 0.5;
        canvas.beginSubpath(x, 0);
        canvas.addLine(x, canvas.height);
        var text = hz < 1000 ? String(hz) : hz / 1000 + "k";
        drawLabel(canvas, "font", "textColor", text, x - 33, curveHeight + 1, 30, kScaleHeight - 2, kRight);
    });

    // A line every 15 dB, and one under the curve.
    for (var row = 1; row <= 4; ++row) {
        var y = Math.round(curveHeight * row / 4) + 0.5;
        canvas.beginSubpath(0, y);
        canvas.addLine(canvas.width, y);
    }
    stroke(canvas, "line", 1);
}
