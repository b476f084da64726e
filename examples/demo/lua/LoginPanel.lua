-- The demo's login panel: its template comes from the "UI/Login" bundle (the name is written
-- with capitals on purpose: the resource manager looks bundles up lower-cased), a copy of it
-- gets this table as its script, and a tap on its Ok button (through the UI event system)
-- clicks it. When no finger has tapped after a few frames the panel taps its own button,
-- through the event system as a finger would (not under a test: the test's taps are the
-- finger's). The click shows "Signing in" for a few frames, then unloads the bundle, takes the
-- panel away, and calls the `done` function given to Show.
LoginPanel = {}

local kBundle = "UI/Login"
local kUpdatesShown = 3
local kSigningInFrames = 10

-- Loads the template, makes the panel and attaches the table. `done` runs once the panel is
-- gone (also when the bundle could not be used, so that the game goes on).
function LoginPanel.Show(done)
  LoginPanel.done = done
  LoginPanel.updates = 0
  LoginPanel.signingIn = false
  local rm = LuaHelper.GetResManager()
  -- The manifest bundle is the one the start chain loaded; the two loaders share it.
  rm:Initialize(AppConst.PublishAssetDir, function()
    rm:LoadPrefab(kBundle, "PanelLogin", function(objs)
      local template = objs[1]
      if IsNull(template) then
        Debug.LogError("demo: no PanelLogin in " .. kBundle)
        LoginPanel.Finish()
        return
      end
      LoginPanel.template = template
      if IsNull(EventSystem.current) then GameObject.New("EventSystem"):AddComponent("EventSystem") end
      local go = GameObject.Instantiate(template, nil)
      go.name = "PanelLogin"
      LoginPanel.gameObject = go
      LoginPanel.behaviour = Util.AddLuaScript(go, LoginPanel)
    end)
  end)
end

-- Generic events get the table and their arguments as one array.
function LoginPanel.Awake(self, args)
  Debug.Log("demo: panel Awake (" .. tostring(self == LoginPanel) .. ", " .. #args .. " argument(s))")
end

function LoginPanel.Start(self)
  Debug.Log("demo: panel Start")
  self.ok = Util.Child(self.gameObject, "Ok")
  self.title = Util.Child(self.gameObject, "Title"):GetComponent("Text")
  self.behaviour:AddClick(self.ok, function(go) self:OnOk(go) end)
end

-- Bound events get the table and their arguments spread.
function LoginPanel.Update(self)
  if self.updates >= kUpdatesShown then return end
  self.updates = self.updates + 1
  Debug.Log("demo: panel Update " .. self.updates)
  if self.updates == kUpdatesShown and TestKit == nil and not self.signingIn then
    -- On a screen canvas world points are pixels: tap the middle of the button.
    local corners = self.ok.transform:GetWorldCorners()
    local middle = Vector2.New((corners[1].x + corners[3].x) / 2, (corners[1].y + corners[3].y) / 2)
    Debug.Log("demo: tapping Ok through the event system")
    EventSystem.current:InjectTap(0, middle)
  end
end

function LoginPanel.OnOk(self, go)
  Debug.Log("demo: clicked " .. go.name)
  if self.signingIn then return end
  self.signingIn = true
  self.title.text = "Signing in"
  coroutine.start(function()
    coroutine.step(kSigningInFrames)
    self:Close()
  end)
end

function LoginPanel.Close(self)
  LuaHelper.GetResManager():UnloadAssetBundle(kBundle)
  -- Unloading the bundle takes its objects with it; the copy made from the template stays.
  if IsNull(self.template) and not IsNull(self.gameObject) then
    Debug.Log("demo: unloaded " .. string.lower(kBundle))
  else
    Debug.LogError("demo: " .. string.lower(kBundle) .. " is still loaded")
  end
  Object.Destroy(self.gameObject)
  LoginPanel.Finish()
end

function LoginPanel.OnDestroy(self)
  Debug.Log("demo: panel OnDestroy")
end

function LoginPanel.Finish()
  LuaHelper.GetResManager():UnloadAssetBundle(AppConst.PublishAssetDir)
  local done = LoginPanel.done
  LoginPanel.done = nil
  if done then done() end
end

return LoginPanel
