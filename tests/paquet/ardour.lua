-- Ardour's Lua interpreter, without audio hardware: a session with one stereo
-- track, Corvelle loaded from the system folders as LV2 (by URI) and as VST3
-- (by name, after the scanner indexed it), and the factory presets each shows.
AudioEngine:set_backend ("None (Dummy)", "", "")
AudioEngine:start (false)
local s = create_session ("/tmp/ardour/session", "essai", 48000)
assert (s)
local tl = Session:new_audio_track (2, 2, nil, 1, "Bus", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
local t = tl:front ()
for _, sorte in ipairs ({ {"LV2", ARDOUR.PluginType.LV2, "https://tormise.invalid/plugins/corvelle"},
                          {"VST3", ARDOUR.PluginType.VST3, "Corvelle"} }) do
  local p = ARDOUR.LuaAPI.new_plugin (Session, sorte[3], sorte[2], "")
  if p:isnil () then
    print (sorte[1] .. " not found")
  else
    t:add_processor_by_index (p, 0, nil, true)
    local greffon = p:to_plugininsert ():plugin (0)
    local n = 0
    for _, nom in ipairs ({"Réglage initial", "Batterie : colle", "Batterie en parallèle", "Batterie : attaque",
                           "Bus de mixage doux", "Master : colle", "Bus voix", "Acoustique et piano", "Bus basse",
                           "Bus guitares", "Parole"}) do
      local rec = greffon:preset_by_label (nom)
      if rec and rec.valid then n = n + 1 end
    end
    print (sorte[1] .. " " .. greffon:name () .. " presets " .. n)
  end
end
close_session ()
