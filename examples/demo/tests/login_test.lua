-- The demo's login panel under test: hostwerk-player --test login_test.lua runs each function
-- below after Main.main, in name order, as a routine that may wait for frames.
return {
  ok_signs_in = function()
    -- The panel comes out of its bundle a few frames after Main.main; wait for its Start.
    assert(TestKit.Until(function() return LoginPanel.ok ~= nil end, 120), "the login panel never started")
    local title = GameObject.Find("PanelLogin/Title"):GetComponent("Text")
    assert(title.text == "Log in", "the title before the tap: " .. title.text)
    TestKit.TapObject("PanelLogin/Ok")
    TestKit.Frames(1)
    assert(title.text == "Signing in", "the title after the tap: " .. title.text)
  end,
}
