-- A long list: 1,000 entries shown by a scroll list whose few items are copies of a template
-- from the "UI/List" bundle. The list reports the entry in its middle; the demo pages it with
-- Next a few times, giving each page a second to settle, then takes the list down and calls
-- the `done` function given to Show.
ListDemo = {}

local kBundle = "UI/List"
local kEntries = 1000
local kPages = 3
local kFramesPerPage = 60

function ListDemo.Show(done)
  local rm = LuaHelper.GetResManager()
  rm:Initialize(AppConst.PublishAssetDir, function()
    rm:LoadPrefab(kBundle, "ListItem", function(objs)
      local template = objs[1]
      if IsNull(template) then
        Debug.LogError("demo: no ListItem in " .. kBundle)
        done()
        return
      end
      ListDemo.Run(template, done)
    end)
  end)
end

local function rect(go, parent)
  local r = go:AddComponent("RectTransform")
  if parent then go.transform:SetParent(parent.transform, false) end
  return r
end

-- A 300 x 300 list in the middle of the screen: the list object takes the drags, the
-- viewport is the window, the content moves inside it.
function ListDemo.Build(template)
  if IsNull(EventSystem.current) then GameObject.New("EventSystem"):AddComponent("EventSystem") end
  local canvas = GameObject.New("ListCanvas")
  canvas:AddComponent("Canvas")
  local list = GameObject.New("List")
  rect(list, canvas).sizeDelta = Vector2.New(300, 300)
  list:AddComponent("Image")
  local view = GameObject.New("Viewport")
  local vr = rect(view, list)
  vr.anchorMin = Vector2.New(0, 0)
  vr.anchorMax = Vector2.New(1, 1)
  vr.sizeDelta = Vector2.New(0, 0)
  local content = GameObject.New("Content")
  local cr = rect(content, view)
  cr.anchorMin = Vector2.New(0, 1)
  cr.anchorMax = Vector2.New(0, 1)
  local sr = list:AddComponent("ZBScrollRect")
  sr.content = cr
  sr.viewport = vr
  sr.itemTemplate = template
  sr.totalCount = kEntries
  sr.changeCallback = function(item, index)
    item.transform:Find("Label"):GetComponent("Text").text = "entry " .. index
  end
  sr.onCenter = function(index) Debug.Log("demo: centred entry " .. index) end
  return canvas, sr
end

function ListDemo.Run(template, done)
  local canvas, sr = ListDemo.Build(template)
  sr:RefreshList()
  Debug.Log("demo: list of " .. kEntries .. " entries with " .. canvas.transform:Find("List/Viewport/Content").childCount .. " items")
  local pages, frames = 0, 0
  local tick
  tick = function()
    frames = frames + 1
    if frames < kFramesPerPage then return end
    frames = 0
    if pages == kPages then
      Loop.Update:Remove(tick)
      Object.Destroy(canvas)
      LuaHelper.GetResManager():UnloadAssetBundle(kBundle)
      done()
      return
    end
    pages = pages + 1
    Debug.Log("demo: Next -> entry " .. sr:Next())
  end
  Loop.Update:Add(tick)
end

return ListDemo
