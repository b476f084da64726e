-- The demo's server messages: the descriptor set shipped in the package content (patch folder
-- first, then the package), loaded once into pb.
local pb = require "pb"

Messages = {}

local loaded = false

function Messages.Load()
  if loaded then return end
  local set = Tools.ReadByteFromFileImm(AppConst.PatchDataPath .. "proto/demo.pb", "", "assets/proto/demo.pb")
  assert(set, "demo: no proto/demo.pb in the patch folder or the package")
  assert(pb.load(set))
  loaded = true
end

-- Encodes a message, decodes it back and logs a field.
function Messages.RoundTrip()
  Messages.Load()
  local bytes = pb.encode("demo.Hello", {
    player = {id = 7, name = "ada", rank = "VETERAN"},
    items = {{id = 1, count = 3}, {id = 2, count = 1}},
    scores = {level01 = 120},
  })
  local hello = pb.decode("demo.Hello", bytes)
  Debug.Log("demo: pb round trip, " .. #bytes .. " bytes, player " .. hello.player.name ..
            " (" .. hello.player.rank .. "), " .. #hello.items .. " items")
end

return Messages
