-- The demo game's entry point: the start of scripts runs this file, then calls Main.main.
--
-- First boot: show the title, take the loading panel down, show the login panel until it has
-- been clicked and unloaded, page through a long list, then ask for a reboot (as a game does
-- after applying a patch).
-- Second boot: say so and quit.
require "Game"
require "ListDemo"
require "LoginPanel"
require "Messages"

Main = {}

function Main.main()
  Debug.Log("demo: Main.main")
  local flag = AppConst.DataPath .. "demo_rebooted"
  if Tools.ExistsFile(flag) then
    Tools.DeleteFile(flag)
    Game.Greet("after the reboot")
    Debug.Log("demo: quitting")
    Application.Quit(0)
  else
    Game.Greet("first boot")
    Messages.RoundTrip()
    Tools.SendMessageCommand(NotiConst.LOADING_END, "")
    LoginPanel.Show(function()
      ListDemo.Show(function()
        Tools.WriteAllText(flag, "rebooting")
        Debug.Log("demo: asking for a reboot")
        Tools.SendMessageCommand(NotiConst.REBOOT_GAME, "")
      end)
    end)
  end
end
