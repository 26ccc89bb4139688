ardour {
	["type"]    = "dsp",
	name        = "Brindle Check Signal",
	category    = "Utility",
	license     = "MIT",
	author      = "Brindle",
	description = [[Test signal of scripts/daw-check: a 2400-sample priming tone at the start, then
every 24000 samples a one-sample click of 0.5 at offset 4000 and a 2400-sample tone burst of 0.3
(440 Hz left, 550 Hz right) at offset 12000, for the first 192000 samples, then silence. The bursts
start and end on large samples, clear of Brindle's -66 dBFS sub-block gate. Replaces its input;
counts samples from its creation.]]
}

function dsp_ioconfig ()
	return { { audio_in = -1, audio_out = -1 } }
end

local pos = 0
local rate = 48000

function dsp_init (r)
	rate = r
end

function dsp_run (ins, outs, n_samples)
	for c = 1, #outs do
		local b = outs[c]:array ()
		local freq = 330 + 110 * c
		for i = 1, n_samples do
			local t = pos + i - 1
			local k = t % 24000
			local v = 0
			if t < 192000 then
				if t < 2400 then
					v = 0.2 * math.sin (2 * math.pi * 220 * t / rate)
				elseif k == 4000 then
					v = 0.5
				elseif k >= 12000 and k < 14400 then
					local n = k - 12000
					v = 0.3 * math.cos (2 * math.pi * freq * n / rate)
				end
			end
			b[i] = v
		end
	end
	pos = pos + n_samples
end
