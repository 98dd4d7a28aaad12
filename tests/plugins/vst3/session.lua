-- One step of check-in-ardour, for Ardour's headless interpreter.
local folder = os.getenv("CHECK_FOLDER") .. "/session"
local value = 0.25

local function find_plugin()
    local wanted = os.getenv("CHECKED_FORMAT") == "vst3" and ARDOUR.PluginType.VST3 or ARDOUR.PluginType.LXVST
    for info in ARDOUR.LuaAPI.list_plugins():iter() do
        if info.type == wanted and (info.name == "TARVO" or info.name == "Test") then
            return ARDOUR.LuaAPI.new_plugin(Session, info.unique_id, wanted, "")
        end
    end
    error("the plug-in is not listed")
end

local function wait_for_value(plugin)
    for _ = 1, 200 do
        ARDOUR.LuaAPI.usleep(50000)
        if math.abs(ARDOUR.LuaAPI.get_plugin_insert_param(plugin:to_insert(), 0, true) - value) < 1e-6 then
            return
        end
    end
    error("the parameter does not have the value")
end

assert(AudioEngine:set_backend("None (Dummy)", "", ""))
if os.getenv("CHECK_STEP") == "save" then
    assert(create_session(folder, "session", 48000))
    local plugin = find_plugin()
    assert(Session:master_out():add_processor_by_index(plugin, 0, nil, true) == 0)
    assert(ARDOUR.LuaAPI.set_processor_param(plugin, 0, value))
    wait_for_value(plugin)
    assert(Session:save_state("", false, false, false, false, false) == 0)
    print("value saved")
else
    assert(load_session(folder, "session"))
    wait_for_value(Session:master_out():nth_plugin(0))
    print("value found")
end
close_session()
