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
-- Each run makes at most one export: a second export in the same process of Ardour 7.3's
-- session tool corrupts its heap now and then (seen with and without Brindle in the session:
-- PortExportChannel::prepare_export frees ring buffers the previous export left).
-- The session tool runs the "None (Dummy)" audio backend; exports go through the session's
-- export graph (freewheeling, with Ardour's latency compensation) in 32-bit float WAV. Lines
-- starting with "info:" are figures for daw-check; a failure raises a Lua error (exit status 1).

io.stdout:setvbuf ("no")

local PLUGIN_PATH = assert (os.getenv ("DAW_CHECK_PLUGIN"), "DAW_CHECK_PLUGIN is not set")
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

-- Parameter indices of Brindle and their values on the plug-in's own scales; Ardour's VST
-- controls take the normalised 0..1 value, (value - min) / (max - min).
local VOLUME = { index = 0, min = 0, max = 127 }

local STATE_SETTINGS = {
	{ name = "Volume", index = 0, value = 110, min = 0, max = 127 },
	{ name = "FxPower", index = 10, value = 1, min = 0, max = 1 },
	{ name = "Reverb On", index = 22, value = 1, min = 0, max = 1 },
	{ name = "Reverb Time", index = 23, value = 600, min = 0, max = 1270 },
	{ name = "Reverb Mix", index = 31, value = 140, min = 0, max = 200 },
	{ name = "DlyOn", index = 109, value = 1, min = 0, max = 1 },
	{ name = "DlyMix", index = 111, value = 120, min = 0, max = 200 },
	{ name = "DlyL", index = 113, value = 300, min = 1, max = 2048 },
	{ name = "DlyR", index = 114, value = 450, min = 1, max = 2048 },
	{ name = "DlyLFBK", index = 119, value = 120, min = -200, max = 200 },
}

local function normalised (p, value)
	return (value - p.min) / (p.max - p.min)
end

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

-- The name Ardour's plug-in index gives the Linux VST at PLUGIN_PATH (the built brindle.so).
local function plugin_name ()
	for info in ARDOUR.LuaAPI.list_plugins ():iter () do
		if info.type == ARDOUR.PluginType.LXVST and info.path == PLUGIN_PATH then
			return info.name
		end
	end
	error ("Ardour's plug-in index has no Linux VST " .. PLUGIN_PATH ..
		" (scanned? LXVST_PATH set to its folder?)")
end

local function add_brindle (route)
	local name = plugin_name ()
	print ("info: plugin=" .. name)
	local proc = ARDOUR.LuaAPI.new_plugin (Session, name, ARDOUR.PluginType.LXVST, "")
	assert (not proc:isnil (), "Ardour cannot instantiate " .. name)
	assert (route:add_processor_by_index (proc, 0, nil, true) == 0, "cannot add the plug-in")
	return proc
end

local function find_brindle (route)
	local proc = route:nth_plugin (0)
	assert (not proc:isnil (), "no plug-in on track " .. route:name ())
	assert (proc:name () == plugin_name (), "unexpected plug-in " .. proc:name ())
	return proc
end

local function set_param (proc, index, value)
	assert (ARDOUR.LuaAPI.set_processor_param (proc, index, value),
		"cannot set parameter " .. index)
end

local function write_params (proc, path)
	local plugin = proc:to_insert ():plugin (0)
	local f = assert (io.open (path, "w"))
	for i = 0, plugin:parameter_count () - 1 do
		local value = ARDOUR.LuaAPI.get_processor_param (proc, i)
		f:write (string.format ("%d %s %.9g\n", i, plugin:parameter_label (i), value))
	end
	f:close ()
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
	set_param (proc, VOLUME.index, 1.0) -- Volume 127: unity gain; every unit is off by default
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
	for _, p in ipairs (STATE_SETTINGS) do
		set_param (proc, p.index, normalised (p, p.value))
	end
	settle ()
	export ("before")
	write_params (proc, out .. "/params-before.txt")
	assert (Session:save_state ("", false, false, false, false, false) == 0, "save failed")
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
