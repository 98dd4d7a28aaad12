// Drawing on a canvas with the colours and fonts that its skin class holds under the given keys.

var kLeft = 0;
var kCenter = 1;
var kRight = 2;

// [red, green, blue, alpha]
function skinColor(canvas, key) {
    var digits = canvas.getProperty(key).slice(1) + "FF";
    return [0, 2, 4, 6].map(function (at) {
        return parseInt(digits.substr(at, 2), 16);
    });
}

function stroke(canvas, colorKey, width) {
    canvas.setFrameColor.apply(canvas, skinColor(canvas, colorKey));
    canvas.setLineWidth(width);
    canvas.drawPath();
}

function fill(canvas, colorKey) {
    canvas.setFillColor.apply(canvas, skinColor(canvas, colorKey));
    canvas.fillPath();
}

// Fills the path with a blend from the colour "top" to the colour "bottom".
function fillShaded(canvas, top, bottom) {
    var stops = [].concat(0, skinColor(canvas, "top"), 1, skinColor(canvas, "bottom"));
    var gradient = canvas.createGradient.apply(canvas, stops);
    canvas.fillPathLinearGradient(gradient, 0, top, 0, bottom);
    gradient.forget();
}

function drawLabel(canvas, fontKey, colorKey, text, x, y, width, height, alignment) {
    canvas.setTextColor.apply(canvas, skinColor(canvas, colorKey));
    canvas.drawText(canvas.getFont(fontKey), text, x, y, width, height, alignment, true);
}
