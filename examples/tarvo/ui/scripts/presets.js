// The preset menu, with buttons to step through it and to save under a name of the user's own.

function addPresetBar(x, y) {
    var menu = place(window, new DropDown("field", -1), x + 36, y, 220, 32);
    var presets = [];

    function showPresets() {
        presets = listPresets();
        menu.clearEntries();
        presets.forEach(function (preset, index) {
            menu.addEntry(preset.name, index);
        });
        menu.current = presets.map(function (preset) { return preset.name; }).lastIndexOf(plugin.programName);
        menu.text = plugin.programName;
    }

    function step(by) {
        presets[(Math.max(menu.current, 0) + by + presets.length) % presets.length].load();
    }

    menu.whenShowing = showPresets;
    menu.whenChanged = menu.onMenuClosed = function () { step(0); };
    menu.whenTextEntered = function () {
        if (menu.text !== "")
            plugin.saveUserPreset(menu.text);
        showPresets();
    };

    addTextButton("\u2039", x, y, 32, function () { step(-1); });
    addTextButton("\u203A", x + 260, y, 32, function () { step(1); });
    addTextButton("Save", x + 300, y, 56, function () { menu.editText(); });

    window.notifyEvent = showPresets;
    showPresets();
}

function addTextButton(text, x, y, width, action) {
    var button = place(window, new TextBox("field", -1), x, y, width, 32);
    button.text = text;
    button.whenClick = button.whenDoubleClick = action;
}

// The factory's presets, then the user's.
function listPresets() {
    var presets = [];
    function add(file, load) {
        presets.push({name: file.replace(/\.mvnp$/, ""), load: load});
    }

    var factory = plugin.getExpansion(0);
    for (var i = 0; i < factory.numPresets(); ++i)
        add(factory.getPreset(i), factory.loadPreset.bind(factory, i));
    for (var j = 0; j < plugin.numUserInstruments; ++j) {
        var file = plugin.getUserInstrument(j);
        add(file, plugin.loadUserPreset.bind(plugin, file));
    }
    return presets;
}
