-- A module of the demo, loaded from the script bundle by require.
Game = {}

function Game.Greet(when)
  Debug.Log("demo: hello from Game.lua (" .. when .. "), patch folder " .. AppConst.PatchDataPath)
end

return Game
