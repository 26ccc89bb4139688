-- Ardour session steps of scripts/daw-check, run by Ardour's headless Lua session tool:
--
--   ardour7-lua session.lua latency SESSION_DIR OUT_DIR RATE
--       new session at RATE: a track "brindle" with Brindle (all units off, Volume at unity) and a
--       track "plain" without, both playing the same generated region; saves it and exports the
--       track "brindle" alone (the other muted) as OUT_DIR/brindle.wav.
--   ardour7-lua session.lua latency-plain SESSION_DIR OUT_DIR
--       opens that session again and exports the track "plain" alone as OUT_DIR/plain.wav.
--   ardour7-lua session.lua state-save SESSION_DIR OUT_DIR RATE
--       new session: a track "fx" with Brindle and reverb and delay settings changed; exports
--       OUT_DIR/before.wav, writes the plug-in's parameter values to OUT_DIR/params-before.txt,
--       saves and closes the session.
--   ardour7-lua session.lua editor SESSION_DIR OUT_DIR
--       new session: a track "fx" with Brindle, saved and closed, for Ardour's own window to
--       open (check D shows the plug-in's editor in it).
--   ardour7-lua session.lua state-reload SESSION_DIR OUT_DIR NAME
--       opens that session again (a new process: a fresh plug-in instance restored from the
--       session file), writes OUT_DIR/params-NAME.txt and exports OUT_DIR/NAME.wav.
--
--   ardour7-lua session.lua scan SESSION_DIR OUT_DIR
--       (LV2) new session: prints what Ardour's plug-in index says of the bundle (name, URI,
--       latency, control ports) and instantiates it once.
--
-- DAW_CHECK_FORMAT says which build runs: "vst" (the default; DAW_CHECK_PLUGIN is the Linux VST
-- file Ardour's scanner indexed) or "lv2" (DAW_CHECK_URI is the plug-in's URI, found on
-- LV2_PATH). Parameters are found by their names, as Ardour lists them, in either format.
-- State-save also automates "Volume" (held for two seconds, then down to 30 by 2.5 s), so the
-- export before saving and the one after reopening both play the automation.
--
-- Each run makes at most one export: a second export in the same process of Ardour 7.3's
-- session tool corrupts its heap now and then (seen with and without Brindle in the session:
-- PortExportChannel::prepare_export frees ring buffers the previous export left).
-- The session tool runs the "None (Dummy)" audio backend; exports go through the session's
-- export graph (freewheeling, with Ardour's latency compensation) in 32-bit float WAV. Lines
-- starting with "info:" are figures for daw-check; a failure raises a Lua error (exit status 1).

io.stdout:setvbuf ("no")

local FORMAT = os.getenv ("DAW_CHECK_FORMAT") or "vst"
local PLUGIN_PATH = os.getenv ("DAW_CHECK_PLUGIN")
local PLUGIN_URI = os.getenv ("DAW_CHECK_URI")
assert (FORMAT ~= "vst" or PLUGIN_PATH, "DAW_CHECK_PLUGIN is not set")
assert (FORMAT ~= "lv2" or PLUGIN_URI, "DAW_CHECK_URI is not set")
local SIGNAL_NAME = "Brindle Check Signal"
local PRESET_ID = "5a1e0b3c-0000-4000-8000-000000000001" -- tests/daw/daw-check.preset
local LENGTH = 288000 -- samples exported: 4 s of signal then silence for the tails

local mode, dir, out = arg[1], arg[2], arg[3]
local rate = tonumber (arg[4]) or 48000
assert (mode and dir and out, "usage: session.lua MODE SESSION_DIR OUT_DIR [RATE|NAME]")

-- Plug-ins run only while the transport rolls (an export rolls it): otherwise they process the
-- backend's idle cycles, as many as the wall-clock time lets through, and time-varying state
-- (modulation phases, the one-millisecond grid) would differ between runs.
ARDOUR.config ():set_plugins_stop_with_transport (true)

-- Brindle's parameters by name, with values on the plug-in's own scales. Ardour's controls take
-- a VST parameter as its normalised 0..1 value and an LV2 port in its own range; both are
-- lower + (value - min) / (max - min) * (upper - lower) of the control's range.
local VOLUME = { name = "Volume", value = 127, min = 0, max = 127 }

local STATE_SETTINGS = {
	{ name = "Volume", value = 110, min = 0, max = 127 },
	{ name = "FxPower", value = 1, min = 0, max = 1 },
	{ name = "Reverb On", value = 1, min = 0, max = 1 },
	{ name = "Reverb Time", value = 600, min = 0, max = 1270 },
	{ name = "Reverb Mix", value = 140, min = 0, max = 200 },
	{ name = "DlyOn", value = 1, min = 0, max = 1 },
	{ name = "DlyMix", value = 120, min = 0, max = 200 },
	{ name = "DlyL", value = 300, min = 1, max = 2048 },
	{ name = "DlyR", value = 450, min = 1, max = 2048 },
	{ name = "DlyLFBK", value = 120, min = -200, max = 200 },
}

-- "Volume" automation of the state check: (time in samples at 48 kHz, value) points.
local VOLUME_AUTOMATION = { { 0, 110 }, { 96000, 110 }, { 120000, 30 } }

local function settle ()
	-- let the process thread apply queued control changes and latency updates
	ARDOUR.LuaAPI.wait_for_process_callback (8, 2000)
end

local function new_track (name)
	local list = Session:new_audio_track (2, 2, nil, 1, name, -1, ARDOUR.TrackMode.Normal, true)
	assert (list:size () == 1, "cannot add track " .. name)
	return list:front ()
end

-- Renders the test signal into a region: a track whose only processor is the signal
-- generator is bounced (the region goes to the session's sources), then the generator is
-- removed so that the track stays silent.
local function signal_region ()
	local route = new_track ("signal")
	local gen = ARDOUR.LuaAPI.new_luaproc (Session, SIGNAL_NAME)
	assert (not gen:isnil (), "the Lua processor '" .. SIGNAL_NAME .. "' is not installed")
	assert (route:add_processor_by_index (gen, 0, nil, true) == 0, "cannot add the generator")
	local region = route:to_track ():bounce_range (0, LENGTH, ARDOUR.InterThreadInfo (),
		route:main_outs (), false, "signal")
	assert (not region:isnil (), "bounce of the test signal failed")
	assert (route:remove_processor (gen, nil, true) == 0, "cannot remove the generator")
	return region
end

local function place (route, region)
	local copy = ARDOUR.RegionFactory.clone_region (region, true, false)
	route:to_track ():playlist ():add_region (copy, Temporal.timepos_t (0), 1, false, 0, 0, false)
end

-- The plug-in's entry in Ardour's plug-in index: the Linux VST at PLUGIN_PATH (the built
-- brindle.so, which Ardour's scanner indexed) or the LV2 plug-in PLUGIN_URI.
local function plugin_info ()
	for info in ARDOUR.LuaAPI.list_plugins ():iter () do
		if FORMAT == "vst" and info.type == ARDOUR.PluginType.LXVST and info.path == PLUGIN_PATH then
			return info
		end
		if FORMAT == "lv2" and info.type == ARDOUR.PluginType.LV2 and info.unique_id == PLUGIN_URI then
			return info
		end
	end
	if FORMAT == "lv2" then
		error ("Ardour's plug-in index has no LV2 plug-in " .. PLUGIN_URI .. " (LV2_PATH set?)")
	end
	error ("Ardour's plug-in index has no Linux VST " .. PLUGIN_PATH ..
		" (scanned? LXVST_PATH set to its folder?)")
end

local function plugin_name ()
	return plugin_info ().name
end

local function add_brindle (route)
	local info = plugin_info ()
	print ("info: plugin=" .. info.name)
	local proc = ARDOUR.LuaAPI.new_plugin (Session, FORMAT == "lv2" and info.unique_id or info.name,
		info.type, "")
	assert (not proc:isnil (), "Ardour cannot instantiate " .. info.name)
	assert (route:add_processor_by_index (proc, 0, nil, true) == 0, "cannot add the plug-in")
	return proc
end

local function find_brindle (route)
	local proc = route:nth_plugin (0)
	assert (not proc:isnil (), "no plug-in on track " .. route:name ())
	assert (proc:name () == plugin_name (), "unexpected plug-in " .. proc:name ())
	return proc
end

-- Every control input of the plug-in: { which, port, label, lower, upper, automation, list } in
-- order, and the same entries by label. `which` counts the plug-in's control ports, outputs (the
-- LV2 latency port) included, as Ardour's parameter calls number them.
local function controls (proc)
	local plugin = proc:to_insert ():plugin (0)
	local list, by_label = {}, {}
	local which = 0
	for port = 0, plugin:parameter_count () - 1 do
		if plugin:parameter_is_control (port) then
			if plugin:parameter_is_input (port) then
				local al, cl, pd = ARDOUR.LuaAPI.plugin_automation (proc, which)
				assert (not al:isnil (), "no automation for control " .. which)
				local c = { which = which, port = port, label = plugin:parameter_label (port),
					lower = pd.lower, upper = pd.upper, automation = al, list = cl }
				list[#list + 1] = c
				if by_label[c.label] == nil then
					by_label[c.label] = c
				end
			end
			which = which + 1
		end
	end
	assert (#list > 0, "the plug-in shows Ardour no control")
	return list, by_label
end

local function control_value (c, p, value)
	return c.lower + (value - p.min) / (p.max - p.min) * (c.upper - c.lower)
end

local function set_named (proc, by_label, p, value)
	local c = assert (by_label[p.name], "the plug-in has no control " .. p.name)
	assert (ARDOUR.LuaAPI.set_processor_param (proc, c.which, control_value (c, p, value or p.value)),
		"cannot set " .. p.name)
end

local function write_params (proc, path)
	local list = controls (proc)
	local f = assert (io.open (path, "w"))
	for _, c in ipairs (list) do
		local value = ARDOUR.LuaAPI.get_processor_param (proc, c.which)
		f:write (string.format ("%d %s %.9g\n", c.which, c.label, value))
	end
	f:close ()
end

-- Draws VOLUME_AUTOMATION on the "Volume" control and plays it.
local function automate_volume (proc, by_label)
	local c = assert (by_label[VOLUME.name], "the plug-in has no control " .. VOLUME.name)
	for _, point in ipairs (VOLUME_AUTOMATION) do
		c.list:add (Temporal.timepos_t (point[1]), control_value (c, VOLUME, point[2]), false, true)
	end
	local ac = proc:to_automatable ():automation_control (
		Evoral.Parameter (ARDOUR.AutomationType.PluginAutomation, 0, c.port), false)
	assert (not ac:isnil (), "no automation control for " .. VOLUME.name)
	ac:set_automation_state (ARDOUR.AutoState.Play)
	print (string.format ("info: automation points=%d", c.list:size ()))
end

local function set_mute (route, on)
	route:mute_control ():set_value (on and 1 or 0, PBD.GroupControlDisposition.NoGroup)
end

local function export (name)
	settle ()
	local e = Session:simple_export ()
	e:set_folder (out)
	e:set_name (name)
	e:set_range (0, LENGTH)
	assert (e:set_preset (PRESET_ID), "export preset " .. PRESET_ID .. " not found")
	assert (e:check_outputs (), "the master bus has no outputs to export")
	assert (e:run_export (), "export of " .. name .. " failed")
end

local function route_named (name)
	local route = Session:route_by_name (name)
	assert (not route:isnil (), "no track " .. name)
	return route
end

if mode == "latency" then
	assert (create_session (dir, "latency", rate), "cannot create session " .. dir)
	local region = signal_region ()
	local fx = new_track ("brindle")
	local plain = new_track ("plain")
	place (fx, region)
	place (plain, region)
	local proc = add_brindle (fx)
	local _, by_label = controls (proc)
	set_named (proc, by_label, VOLUME) -- Volume 127: unity gain; every unit is off by default
	set_mute (plain, true)
	settle ()
	print (string.format ("info: rate=%d plugin_latency=%d track_latency=%d", rate,
		proc:signal_latency (), fx:signal_latency ()))
	assert (Session:save_state ("", false, false, false, false, false) == 0, "save failed")
	export ("brindle")
	close_session ()
elseif mode == "latency-plain" then
	assert (load_session (dir, "latency"), "cannot open session " .. dir)
	set_mute (route_named ("plain"), false)
	set_mute (route_named ("brindle"), true)
	export ("plain")
	close_session ()
elseif mode == "state-save" then
	assert (create_session (dir, "state", rate), "cannot create session " .. dir)
	local region = signal_region ()
	local fx = new_track ("fx")
	place (fx, region)
	local proc = add_brindle (fx)
	local _, by_label = controls (proc)
	for _, p in ipairs (STATE_SETTINGS) do
		set_named (proc, by_label, p)
	end
	automate_volume (proc, by_label)
	settle ()
	export ("before")
	write_params (proc, out .. "/params-before.txt")
	assert (Session:save_state ("", false, false, false, false, false) == 0, "save failed")
	close_session ()
elseif mode == "scan" then
	assert (create_session (dir, "scan", rate), "cannot create session " .. dir)
	local info = plugin_info ()
	local proc = add_brindle (new_track ("fx"))
	settle ()
	local list = controls (proc)
	print (string.format ("info: name=%s uri=%s controls=%d latency=%d", info.name,
		info.unique_id, #list, proc:signal_latency ()))
	close_session ()
elseif mode == "editor" then
	assert (create_session (dir, "editor", rate), "cannot create session " .. dir)
	add_brindle (new_track ("fx"))
	settle ()
	assert (Session:save_state ("", false, false, false, false, false) == 0, "save failed")
	close_session ()
elseif mode == "state-reload" then
	assert (load_session (dir, "state"), "cannot open session " .. dir)
	local proc = find_brindle (route_named ("fx"))
	settle ()
	local name = arg[4] or "after"
	write_params (proc, out .. "/params-" .. name .. ".txt")
	export (name)
	close_session ()
else
	error ("unknown mode " .. mode)
end
