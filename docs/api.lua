---@meta
-- Generated from the class registrations by `hostwerk-pack api`; do not edit by hand.

---@class AppConst
---@field SDKMode boolean constant
---@field TimerInterval integer constant
---@field GameFrameRate integer constant
---@field AppName string constant
---@field AppPath string constant
---@field AppResName string constant
---@field FrameWorkPath string constant
---@field AppPrefix string constant
---@field ExtName string constant
---@field LuaExtName string constant
---@field LuaBundleName string constant
---@field AssetDir string constant
---@field PublishAssetDir string constant
---@field FinalSingleFileExt string constant
---@field FinalSingleFile string constant
---@field FinalSingleFileInfoExt string constant
---@field FinalSingleFileInfo string constant
---@field FinalSingleFileInfoMD5 string constant
---@field BuildsName string constant
---@field Builds string constant
---@field WebUrl string read only
---@field UpdateMode boolean read only
---@field LuaByteMode boolean read only
---@field LuaBundleMode boolean read only
---@field assetExtract boolean read only
---@field LuaTempDir string read only
---@field FrameworkRoot string read only
---@field AppRoot string read only
---@field StreamingAssetsPath string read only
---@field PublishAssetsPath string read only
---@field EditorBuildsName string read only
---@field EditorBuilds string read only
---@field EditorBuildResourcePath string read only
---@field ResourceNameSplit string read only
---@field AssetName string read only
---@field PublishPathRoot string read only
---@field PublishResourcePath string read only
---@field ReleaseResourcePath string read only
---@field PatchFileName string read only
---@field PatchTempPath string read only
---@field DataPath string read only
---@field PatchDataPath string read only
---@field UseMD5 boolean
---@field GameKey string
---@field UserId string
---@field SocketPort integer
---@field SocketAddress string
---@field patchRoot string
---@field ReleasePathRoot string
---@field PatchRecordFile string
---@field SimulateAssetBundleInEditor boolean
AppConst = {}

---@return string
function AppConst.AppContentPath() end

---@class Application
---@field platform integer read only
---@field isEditor boolean read only
---@field isMobilePlatform boolean read only
---@field persistentDataPath string read only
---@field dataPath string read only
---@field streamingAssetsPath string read only
---@field targetFrameRate integer
---@field internetReachability integer read only
Application = {}

---@param p1 integer?
function Application.Quit(p1) end

---@class AssetBundle : Object
AssetBundle = {}

---@class AssetBundleLoadAssetOperation : AssetBundleLoadOperation
AssetBundleLoadAssetOperation = {}

---@return Object?
function AssetBundleLoadAssetOperation:GetAsset() end

---@class AssetBundleLoadAssetOperationFull : AssetBundleLoadAssetOperation
AssetBundleLoadAssetOperationFull = {}

---@class AssetBundleLoadLevelOperation : AssetBundleLoadOperation
AssetBundleLoadLevelOperation = {}

---@class AssetBundleLoadManifestOperation : AssetBundleLoadAssetOperationFull
AssetBundleLoadManifestOperation = {}

---@class AssetBundleLoadOperation
---@field Current Object? read only
AssetBundleLoadOperation = {}

---@return boolean
function AssetBundleLoadOperation:Update() end

---@return boolean
function AssetBundleLoadOperation:IsDone() end

---@return boolean
function AssetBundleLoadOperation:MoveNext() end

function AssetBundleLoadOperation:Reset() end

---@class AssetBundleManager : Manager
---@field logMode integer
---@field ActiveVariants string[]
---@field overrideBaseDownloadingURL function
---@field AssetBundleManifestObject Object?
AssetBundleManager = {}

---@enum AssetBundleManager.LogMode
AssetBundleManager.LogMode = {
  All = 0,
  JustErrors = 1,
}

---@enum AssetBundleManager.LogType
AssetBundleManager.LogType = {
  Info = 0,
  Warning = 1,
  Error = 2,
}

---@overload fun(p1: string): AssetBundleLoadManifestOperation?
---@return AssetBundleLoadManifestOperation?
function AssetBundleManager.Initialize() end

---@param p1 string
---@param p2 string
---@param p3 string
---@return AssetBundleLoadAssetOperationFull?
function AssetBundleManager.LoadAssetAsync(p1, p2, p3) end

---@param p1 string
---@param p2 string
---@param p3 boolean
---@return AssetBundleLoadLevelOperation?
function AssetBundleManager.LoadLevelAsync(p1, p2, p3) end

---@param p1 string
---@param p2 string
---@param p3 function
function AssetBundleManager:LoadAsyncPrefab(p1, p2, p3) end

---@param p1 string
---@param p2 string
---@param p3 function
function AssetBundleManager:LoadAsyncPrefab2(p1, p2, p3) end

---@param p1 string
---@param p2 string
function AssetBundleManager:LoadPrefab(p1, p2) end

---@param p1 string
---@param p2 string
---@param p3 function?
---@param p4 boolean?
---@param p5 string?
function AssetBundleManager:OnLoadAssetBundle(p1, p2, p3, p4, p5) end

---@param p1 string
---@return LoadedAssetBundle?, string
function AssetBundleManager.GetLoadedAssetBundle(p1) end

---@param p1 string
---@return boolean
function AssetBundleManager.IsAssetBundleDownloaded(p1) end

---@param p1 string
function AssetBundleManager.UnloadAssetBundle(p1) end

---@param p1 string
function AssetBundleManager.Unload(p1) end

---@param p1 string
function AssetBundleManager.SetSourceAssetBundleURL(p1) end

function AssetBundleManager.SetDevelopmentAssetBundleServer() end

---@class AssetBundleManifest : Object
AssetBundleManifest = {}

---@class AsyncOperation
---@field isDone boolean read only
---@field progress number read only
---@field error string read only
AsyncOperation = {}

---@class Base : Behaviour
Base = {}

---@class BaseEventData
---@field used boolean read only
---@field selectedObject GameObject?
---@field currentInputModule EventSystem? read only
BaseEventData = {}

function BaseEventData:Use() end

function BaseEventData:Reset() end

---@class Behaviour : Component
---@field enabled boolean
---@field isActiveAndEnabled boolean read only
Behaviour = {}

---@class BoxCollider : Collider
---@field center Vector3
---@field size Vector3
BoxCollider = {}

---@class Button : Selectable
---@field onClick ButtonClickedEvent? read only
Button = {}

---@class ButtonClickedEvent
---@field listenerCount integer read only
ButtonClickedEvent = {}

---@param p1 function
function ButtonClickedEvent:AddListener(p1) end

function ButtonClickedEvent:RemoveAllListeners() end

function ButtonClickedEvent:Invoke() end

---@class ByteBuffer
ByteBuffer = {}

---@param p1 string?
---@return ByteBuffer?
function ByteBuffer.New(p1) end

---@param p1 integer
function ByteBuffer:WriteByte(p1) end

---@param p1 integer
function ByteBuffer:WriteShort(p1) end

---@param p1 integer
function ByteBuffer:WriteInt(p1) end

---@param p1 integer
function ByteBuffer:WriteLong(p1) end

---@param p1 number
function ByteBuffer:WriteFloat(p1) end

---@param p1 number
function ByteBuffer:WriteDouble(p1) end

---@param p1 string
function ByteBuffer:WriteString(p1) end

---@param p1 string
function ByteBuffer:WriteBytes(p1) end

---@param p1 string
function ByteBuffer:WriteBuffer(p1) end

---@return integer
function ByteBuffer:ReadByte() end

---@return integer
function ByteBuffer:ReadShort() end

---@return integer
function ByteBuffer:ReadInt() end

---@return integer
function ByteBuffer:ReadLong() end

---@return number
function ByteBuffer:ReadFloat() end

---@return number
function ByteBuffer:ReadDouble() end

---@return string
function ByteBuffer:ReadString() end

---@return string
function ByteBuffer:ReadBytes() end

---@return string
function ByteBuffer:ReadBuffer() end

---@return string
function ByteBuffer:ToBytes() end

function ByteBuffer:Flush() end

function ByteBuffer:Close() end

---@class Camera : Behaviour
---@field orthographic boolean
---@field orthographicSize number
---@field fieldOfView number
---@field nearClipPlane number
---@field farClipPlane number
---@field depth number
---@field cullingMask integer
---@field backgroundColor Color
---@field rect Rect
---@field targetTexture Object?
---@field main Camera? read only
---@field allCameras Camera?[] read only
---@field allCamerasCount integer read only
---@field pixelRect Rect read only
---@field pixelWidth integer read only
---@field pixelHeight integer read only
---@field aspect number read only
Camera = {}

---@param p1 Vector3
---@return Vector3
function Camera:WorldToScreenPoint(p1) end

---@param p1 Vector3
---@return Vector3
function Camera:ScreenToWorldPoint(p1) end

---@param p1 Vector3
---@return Vector3
function Camera:WorldToViewportPoint(p1) end

---@param p1 Vector3
---@return Vector3
function Camera:ViewportToWorldPoint(p1) end

---@param p1 Vector3
---@return Vector3
function Camera:ScreenToViewportPoint(p1) end

---@param p1 Vector3
---@return Vector3
function Camera:ViewportToScreenPoint(p1) end

---@param p1 Vector3
---@return Ray
function Camera:ScreenPointToRay(p1) end

---@param p1 Vector3
---@return Ray
function Camera:ViewportPointToRay(p1) end

function Camera:Render() end

---@class Canvas : Behaviour
---@field renderMode integer
---@field sortingOrder integer
---@field sortingLayerName string
---@field worldCamera Object?
---@field planeDistance number
---@field scaleFactor number
---@field isRootCanvas boolean read only
---@field rootCanvas Canvas? read only
Canvas = {}

function Canvas.ForceUpdateCanvases() end

---@enum Canvas.RenderMode
Canvas.RenderMode = {
  ScreenSpaceOverlay = 0,
  ScreenSpaceCamera = 1,
  WorldSpace = 2,
}

---@class CanvasScaler : Behaviour
---@field uiScaleMode integer
---@field scaleFactor number
---@field referenceResolution Vector2
---@field screenMatchMode integer
---@field matchWidthOrHeight number
---@field referencePixelsPerUnit number
---@field defaultSpriteDPI number
CanvasScaler = {}

---@enum CanvasScaler.ScaleMode
CanvasScaler.ScaleMode = {
  ConstantPixelSize = 0,
  ScaleWithScreenSize = 1,
  ConstantPhysicalSize = 2,
}

---@enum CanvasScaler.ScreenMatchMode
CanvasScaler.ScreenMatchMode = {
  MatchWidthOrHeight = 0,
  Expand = 1,
  Shrink = 2,
}

---@class CanvasUpdateRegistry
CanvasUpdateRegistry = {}

---@return boolean
function CanvasUpdateRegistry.IsRebuildingLayout() end

---@return boolean
function CanvasUpdateRegistry.IsRebuildingGraphics() end

function CanvasUpdateRegistry.ForceUpdateCanvases() end

---@enum CanvasUpdateRegistry.CanvasUpdate
CanvasUpdateRegistry.CanvasUpdate = {
  Prelayout = 0,
  Layout = 1,
  PostLayout = 2,
  PreRender = 3,
  LatePreRender = 4,
  MaxUpdateValue = 5,
}

---@class Collider : Component
---@field enabled boolean
---@field isTrigger boolean
Collider = {}

---@class Collision
---@field collider Collider? read only
---@field gameObject GameObject? read only
---@field transform Transform? read only
---@field relativeVelocity Vector3 read only
---@field contactCount integer read only
---@field contacts ContactPoint[] read only
Collision = {}

---@param p1 integer
---@return ContactPoint
function Collision:GetContact(p1) end

---@class Color
Color = {}

Color.Lerp = function(...) end

Color.New = function(...) end

---@class Component : Object
---@field gameObject GameObject? read only
---@field transform Transform? read only
---@field tag string read only
Component = {}

---@param p1 string
---@return boolean
function Component:CompareTag(p1) end

---@param p1 string
---@return Component?
function Component:GetComponent(p1) end

---@class ContactPoint
ContactPoint = {}

-- Only with the test kit (hostwerk-player --test-kit or --test).
---@class CreateCube : CutsceneEventScript
---@field prefab Object?
CreateCube = {}

-- Only with the test kit (hostwerk-player --test-kit or --test).
---@class CreatePointConfig : Behaviour
---@field openDoor Object?
---@field enterActive boolean
---@field index integer
---@field targetPostition Object?
---@field points any[]
CreatePointConfig = {}

---@return integer
function CreatePointConfig:GetPointsCount() end

---@param p1 integer
---@return Transform?
function CreatePointConfig:GetPointChild(p1) end

-- Only with the test kit (hostwerk-player --test-kit or --test).
---@class Curve : Behaviour
---@field points any[]
---@field pointsLength integer
Curve = {}

---@overload fun(self: Curve, p1: number, p2: boolean): Vector3
---@param p1 number
---@return Vector3
function Curve:GetPosition(p1) end

---@param p1 number
---@param p2 number
---@return Vector3
function Curve:GetForwardNormal(p1, p2) end

---@param p1 Vector3[]
---@param p2 number
---@return Vector3
function Curve.Interpolate(p1, p2) end

-- Only with the test kit (hostwerk-player --test-kit or --test).
---@class CurvePoint : Behaviour
CurvePoint = {}

---@class Cutscene : Behaviour
---@field totalTime number
---@field playOnStart boolean
---@field playEndDestroy boolean
---@field sendMsg boolean
---@field colliderTag string
---@field scriptName string
---@field actions CutsceneAction?[]
---@field events CutsceneEvent?[]
Cutscene = {}

function Cutscene:Play() end

function Cutscene:Stop() end

---@class CutsceneAction
---@field name string
---@field startTime number
---@field target GameObject?
---@field actionId integer
---@field actionType integer
---@field playing boolean
CutsceneAction = {}

---@return CutsceneAction?
function CutsceneAction.New() end

---@class CutsceneActionType
---@field Curve integer constant
---@field Animation integer constant
---@field Tween integer constant
CutsceneActionType = {}

---@class CutsceneEvent
---@field name string
---@field startTime number
---@field messageID string
---@field target GameObject?
---@field playing boolean
CutsceneEvent = {}

---@return CutsceneEvent?
function CutsceneEvent.New() end

-- Only with the test kit (hostwerk-player --test-kit or --test).
---@class CutsceneEventScript : Behaviour
CutsceneEventScript = {}

---@param p1 string
function CutsceneEventScript:OnEvent(p1) end

-- Only with the test kit (hostwerk-player --test-kit or --test).
---@class CutsceneTarget : Behaviour
CutsceneTarget = {}

---@class Debug
Debug = {}

---@param p1 string
function Debug.Log(p1) end

---@param p1 string
function Debug.LogWarning(p1) end

---@param p1 string
function Debug.LogError(p1) end

-- Only with the test kit (hostwerk-player --test-kit or --test).
---@class DoorConfig : Behaviour
---@field prefabName string
DoorConfig = {}

-- Only with the test kit (hostwerk-player --test-kit or --test).
---@class EndRoomConfig : Behaviour
---@field prefabName string
---@field number integer
EndRoomConfig = {}

-- Only with the test kit (hostwerk-player --test-kit or --test).
---@class EventAnyThing : CutsceneEventScript
EventAnyThing = {}

---@param p1 string
---@return boolean
function EventAnyThing.IsInt(p1) end

---@class EventSystem : Behaviour
---@field pixelDragThreshold integer
---@field sendNavigationEvents boolean
---@field firstSelectedGameObject Object?
---@field current EventSystem? read only
---@field currentSelectedGameObject GameObject? read only
---@field alreadySelecting boolean read only
EventSystem = {}

---@param p1 GameObject?
function EventSystem:SetSelectedGameObject(p1) end

---@param p1 integer?
---@return boolean
function EventSystem:IsPointerOverGameObject(p1) end

---@param p1 integer
---@param p2 Vector2
---@param p3 integer?
function EventSystem:InjectPointerDown(p1, p2, p3) end

---@param p1 integer
---@param p2 Vector2
function EventSystem:InjectPointerMove(p1, p2) end

---@param p1 integer
---@param p2 Vector2
---@param p3 integer?
function EventSystem:InjectPointerUp(p1, p2, p3) end

---@param p1 integer
---@param p2 Vector2
function EventSystem:InjectTap(p1, p2) end

---@param p1 Vector2
---@param p2 Vector2
function EventSystem:InjectScroll(p1, p2) end

function EventSystem:InjectSubmit() end

function EventSystem:InjectCancel() end

---@class EventTrigger : UIBehaviour
---@field entryCount integer read only
EventTrigger = {}

---@param p1 integer
---@param p2 function
function EventTrigger:AddListener(p1, p2) end

function EventTrigger:RemoveAllListeners() end

---@enum EventTrigger.EventTriggerType
EventTrigger.EventTriggerType = {
  PointerEnter = 0,
  PointerExit = 1,
  PointerDown = 2,
  PointerUp = 3,
  PointerClick = 4,
  Drag = 5,
  Drop = 6,
  Scroll = 7,
  UpdateSelected = 8,
  Select = 9,
  Deselect = 10,
  Move = 11,
  InitializePotentialDrag = 12,
  BeginDrag = 13,
  EndDrag = 14,
  Submit = 15,
  Cancel = 16,
}

-- Only with the test kit (hostwerk-player --test-kit or --test).
---@class Event_Animator : CutsceneEventScript
---@field action string
Event_Animator = {}

---@param p1 string
---@return boolean
function Event_Animator.IsInt(p1) end

-- Only with the test kit (hostwerk-player --test-kit or --test).
---@class Event_Hide : CutsceneEventScript
Event_Hide = {}

-- Only with the test kit (hostwerk-player --test-kit or --test).
---@class FogChange : FogZone
FogChange = {}

-- Only with the test kit (hostwerk-player --test-kit or --test).
---@class FogConfig : FogZone
FogConfig = {}

-- Only with the test kit (hostwerk-player --test-kit or --test).
---@class FogZone : Behaviour
---@field fogColor Color
---@field fogMode integer
---@field fogStart integer
---@field fogEnd integer
---@field fogDensity number
FogZone = {}

-- Only with the test kit (hostwerk-player --test-kit or --test).
---@class FollowCurve : Behaviour
---@field curve Object?
---@field lookAtTarget Object?
---@field time number
---@field autoLookDirection boolean
---@field animCurve any
---@field softFocus boolean
---@field targetFocusStrength number
---@field curveConfigs any[]
---@field position number read only
---@field roll number read only
FollowCurve = {}

---@param p1 integer
function FollowCurve:Play(p1) end

---@param p1 number
function FollowCurve:UpdateCurve(p1) end

function FollowCurve:UpdatePosition() end

function FollowCurve:UpdateLook() end

---@class GameManager : Manager
GameManager = {}

---@param p1 string
---@param p2 string?
function GameManager:OnMessage(p1, p2) end

function GameManager:CheckExtractResource() end

---@class GameObject : Object
---@field tag string
---@field layer integer
---@field activeSelf boolean read only
---@field activeInHierarchy boolean read only
---@field transform Transform? read only
GameObject = {}

---@param p1 string?
---@return GameObject?
function GameObject.New(p1) end

---@param p1 string
---@return GameObject?
function GameObject.Find(p1) end

---@param p1 string
---@return GameObject?
function GameObject.FindWithTag(p1) end

---@param p1 string
---@return GameObject?[]
function GameObject.FindGameObjectsWithTag(p1) end

---@param p1 boolean
function GameObject:SetActive(p1) end

---@param p1 string
---@return boolean
function GameObject:CompareTag(p1) end

---@param p1 string
---@return Component?
function GameObject:AddComponent(p1) end

---@param p1 string
---@return Component?
function GameObject:GetComponent(p1) end

---@param p1 string
---@param p2 boolean?
---@return Component?[]
function GameObject:GetComponentsInChildren(p1, p2) end

---@class Graphic : UIBehaviour
---@field color Color
---@field raycastTarget boolean
---@field canvas Canvas? read only
---@field depth integer read only
Graphic = {}

---@return number
function Graphic:GetAlpha() end

---@param p1 number
---@param p2 number
---@param p3 boolean
function Graphic:CrossFadeAlpha(p1, p2, p3) end

---@param p1 Color
---@param p2 number
---@param p3 boolean
---@param p4 boolean
---@param p5 boolean?
function Graphic:CrossFadeColor(p1, p2, p3, p4, p5) end

function Graphic:SetAllDirty() end

function Graphic:SetVerticesDirty() end

function Graphic:SetMaterialDirty() end

function Graphic:SetLayoutDirty() end

---@class Image : Graphic
---@field sprite Object?
---@field imageType integer
---@field fillAmount number
---@field preserveAspect boolean
---@field alphaHitTestMinimumThreshold number
---@field type integer
Image = {}

---@enum Image.Type
Image.Type = {
  Simple = 0,
  Sliced = 1,
  Tiled = 2,
  Filled = 3,
}

---@class LightmapData
---@field lightmapColor Texture2D?
---@field lightmapDir Texture2D?
LightmapData = {}

---@return LightmapData?
function LightmapData.New() end

---@class LightmapSettings
---@field lightmaps LightmapData?[]
---@field lightmapsMode integer
LightmapSettings = {}

---@enum LightmapSettings.LightmapsMode
LightmapSettings.LightmapsMode = {
  NonDirectional = 0,
  CombinedDirectional = 1,
}

---@class LoadedAssetBundle
---@field m_AssetBundle AssetBundle? read only
---@field m_ReferencedCount integer
---@field unload function
LoadedAssetBundle = {}

function LoadedAssetBundle:OnUnload() end

---@class LuaBehaviour : View
---@field initialize boolean
---@field luaTableObject table
LuaBehaviour = {}

---@param p1 table
---@param p2 string
function LuaBehaviour:OnInit(p1, p2) end

---@param p1 GameObject?
---@param p2 function
function LuaBehaviour:AddClick(p1, p2) end

---@param p1 GameObject?
function LuaBehaviour:RemoveClick(p1) end

function LuaBehaviour:ClearClick() end

---@param p1 table
function LuaBehaviour:setLuaScript(p1) end

---@return table
function LuaBehaviour:getLuaScript() end

---@class LuaHelper
LuaHelper = {}

---@param p1 string
---@return any
function LuaHelper.GetType(p1) end

---@return Manager?
function LuaHelper.GetPanelManager() end

---@return Manager?
function LuaHelper.GetResManager() end

---@return Manager?
function LuaHelper.GetNetManager() end

---@return Manager?
function LuaHelper.GetSoundManager() end

---@return Manager?
function LuaHelper.GetAssetBundleManager() end

---@param p1 string?
---@param p2 function
function LuaHelper.OnCallLuaFunc(p1, p2) end

---@param p1 string?
---@param p2 function
function LuaHelper.OnJsonCallFunc(p1, p2) end

---@class LuaManager : Manager
LuaManager = {}

function LuaManager:InitStart() end

function LuaManager:Restart() end

function LuaManager:ResetLuaBundle() end

---@param p1 string
---@return any[]
function LuaManager:DoFile(p1) end

---@param p1 string
---@param p2 any[]?
---@return any[]?
function LuaManager:CallFunction(p1, p2) end

---@param p1 string
---@return table
function LuaManager:GetLuaTable(p1) end

function LuaManager:LuaGC() end

function LuaManager:Close() end

---@class Manager : Base
Manager = {}

---@class Material : Object
---@field shader Shader?
---@field color Color
---@field mainTexture Texture?
---@field mainTextureOffset Vector2
---@field mainTextureScale Vector2
---@field renderQueue integer
Material = {}

---@param p1 string
---@return number
function Material:GetFloat(p1) end

---@param p1 string
---@param p2 number
function Material:SetFloat(p1, p2) end

---@param p1 string
---@return Color
function Material:GetColor(p1) end

---@param p1 string
---@param p2 Color
function Material:SetColor(p1, p2) end

---@param p1 string
---@return Vector4
function Material:GetVector(p1) end

---@param p1 string
---@param p2 Vector4
function Material:SetVector(p1, p2) end

---@param p1 string
---@return Texture?
function Material:GetTexture(p1) end

---@param p1 string
---@param p2 Texture?
function Material:SetTexture(p1, p2) end

---@param p1 string
---@return Vector2
function Material:GetTextureOffset(p1) end

---@param p1 string
---@param p2 Vector2
function Material:SetTextureOffset(p1, p2) end

---@param p1 string
---@return Vector2
function Material:GetTextureScale(p1) end

---@param p1 string
---@param p2 Vector2
function Material:SetTextureScale(p1, p2) end

---@param p1 string
---@return boolean
function Material:HasProperty(p1) end

---@class Mesh : Object
---@field vertexCount integer read only
---@field vertices Vector3[] read only
---@field normals Vector3[] read only
---@field uv Vector2[] read only
---@field colors Color[] read only
---@field triangles integer[] read only
Mesh = {}

---@class MeshFilter : Component
---@field sharedMesh Object?
---@field mesh Mesh?
MeshFilter = {}

-- Only with the test kit (hostwerk-player --test-kit or --test).
---@class MeshRenderOrder : Behaviour
---@field order integer
MeshRenderOrder = {}

---@class MeshRenderer : Renderer
MeshRenderer = {}

---@class NativeAdvHelper
NativeAdvHelper = {}

---@return NativeAdvHelper?
function NativeAdvHelper.New() end

---@param p1 string
---@return Texture2D?
function NativeAdvHelper.GetTextureFromLocal(p1) end

---@param p1 string
---@param p2 Texture2D
function NativeAdvHelper.SaveTextureToLocal(p1, p2) end

---@class NetworkManager : Manager
NetworkManager = {}

function NetworkManager:OnInit() end

function NetworkManager:Unload() end

---@param p1 string
---@param p2 any[]?
---@return any[]?
function NetworkManager:CallMethod(p1, p2) end

---@param p1 integer
---@param p2 ByteBuffer?
function NetworkManager.AddEvent(p1, p2) end

function NetworkManager:SendConnect() end

---@param p1 ByteBuffer?
function NetworkManager:SendMessage(p1) end

---@class NetworkReachability
---@field NotReachable integer constant
---@field ReachableViaCarrierDataNetwork integer constant
---@field ReachableViaLocalAreaNetwork integer constant
NetworkReachability = {}

---@class NotiConst
---@field START_UP string constant
---@field DISPATCH_MESSAGE string constant
---@field UPDATE_MESSAGE string constant
---@field UPDATE_EXTRACT string constant
---@field UPDATE_DOWNLOAD string constant
---@field UPDATE_PROGRESS string constant
---@field REBOOT_GAME string constant
---@field LOADING_START string constant
---@field LOADING_PROGRESS string constant
---@field LOADING_END string constant
NotiConst = {}

---@class NotiData
---@field evName string read only
---@field evParam string? read only
NotiData = {}

---@class Object
---@field name string
Object = {}

---@return integer
function Object:GetInstanceID() end

---@param p1 Object?
function Object.Destroy(p1) end

---@param p1 Object?
function Object.DestroyImmediate(p1) end

---@overload fun(p1: GameObject?, p2: Vector3, p3: Quaternion, p4: Transform?): GameObject?
---@param p1 Object?
---@param p2 Transform?
---@return Object?
function Object.Instantiate(p1, p2) end

---@class PointerEventData : BaseEventData
---@field pointerId integer
---@field position Vector2
---@field delta Vector2
---@field pressPosition Vector2
---@field scrollDelta Vector2
---@field button integer
---@field eligibleForClick boolean
---@field clickCount integer
---@field clickTime number
---@field useDragThreshold boolean
---@field dragging boolean
---@field pointerEnter GameObject?
---@field pointerPress GameObject?
---@field rawPointerPress GameObject?
---@field lastPress GameObject?
---@field pointerDrag GameObject?
---@field pointerCurrentRaycast RaycastResult
---@field pointerPressRaycast RaycastResult
---@field hovered GameObject?[] read only
---@field enterEventCamera Camera? read only
---@field pressEventCamera Camera? read only
PointerEventData = {}

---@return boolean
function PointerEventData:IsPointerMoving() end

---@return boolean
function PointerEventData:IsScrolling() end

---@enum PointerEventData.InputButton
PointerEventData.InputButton = {
  Left = 0,
  Right = 1,
  Middle = 2,
}

---@class PositionTween : Tween
PositionTween = {}

---@param p1 GameObject?
---@param p2 number
---@param p3 Vector3
---@return PositionTween?
function PositionTween.Begin(p1, p2, p3) end

---@class PrefabLightmapData : Behaviour
---@field autoSet boolean
PrefabLightmapData = {}

function PrefabLightmapData:SetLightmapping() end

function PrefabLightmapData:ClearLightmapping() end

---@class Projector : Behaviour
---@field material Object?
---@field nearClipPlane number
---@field farClipPlane number
---@field fieldOfView number
---@field aspectRatio number
---@field orthographic boolean
---@field orthographicSize number
---@field ignoreLayers integer
Projector = {}

---@class Quaternion
---@field eulerAngles Vector3 read only
---@field normalized Quaternion read only
Quaternion = {}

---@overload fun(p1: Vector3): Quaternion
---@param p1 number
---@param p2 number
---@param p3 number
---@return Quaternion
function Quaternion.Euler(p1, p2, p3) end

---@param p1 number
---@param p2 Vector3
---@return Quaternion
function Quaternion.AngleAxis(p1, p2) end

---@overload fun(p1: Vector3, p2: Vector3): Quaternion
---@param p1 Vector3
---@return Quaternion
function Quaternion.LookRotation(p1) end

---@param p1 Quaternion
---@param p2 Quaternion
---@param p3 number
---@return Quaternion
function Quaternion.Slerp(p1, p2, p3) end

---@param p1 Quaternion
---@param p2 Quaternion
---@param p3 number
---@return Quaternion
function Quaternion.Lerp(p1, p2, p3) end

---@param p1 Quaternion
---@param p2 Quaternion
---@return number
function Quaternion.Angle(p1, p2) end

---@param p1 Quaternion
---@return Quaternion
function Quaternion.Inverse(p1) end

---@param p1 Quaternion
---@param p2 Quaternion
---@return number
function Quaternion.Dot(p1, p2) end

Quaternion.New = function(...) end

---@class RawImage : Graphic
---@field texture Object?
---@field uvRect Rect
RawImage = {}

---@class Ray
Ray = {}

---@param p1 Vector3
---@param p2 Vector3
---@return Ray
function Ray.New(p1, p2) end

---@param p1 number
---@return Vector3
function Ray:GetPoint(p1) end

---@class RaycastResult
RaycastResult = {}

---@class Rect
---@field xMin number read only
---@field yMin number read only
---@field xMax number read only
---@field yMax number read only
---@field center Vector2 read only
---@field size Vector2 read only
Rect = {}

---@param p1 number
---@param p2 number
---@param p3 number
---@param p4 number
---@return Rect
function Rect.New(p1, p2, p3, p4) end

---@param p1 Vector2
---@return boolean
function Rect:Contains(p1) end

---@param p1 Rect
---@return boolean
function Rect:Overlaps(p1) end

---@class RectTransform : Transform
---@field anchorMin Vector2
---@field anchorMax Vector2
---@field pivot Vector2
---@field sizeDelta Vector2
---@field anchoredPosition Vector2
---@field offsetMin Vector2
---@field offsetMax Vector2
---@field rect Rect read only
RectTransform = {}

---@return Vector3[]
function RectTransform:GetWorldCorners() end

---@return Vector3[]
function RectTransform:GetLocalCorners() end

---@param p1 integer
---@param p2 number
function RectTransform:SetSizeWithCurrentAnchors(p1, p2) end

---@param p1 integer
---@param p2 number
---@param p3 number
function RectTransform:SetInsetAndSizeFromParentEdge(p1, p2, p3) end

---@enum RectTransform.Axis
RectTransform.Axis = {
  Horizontal = 0,
  Vertical = 1,
}

---@enum RectTransform.Edge
RectTransform.Edge = {
  Left = 0,
  Right = 1,
  Top = 2,
  Bottom = 3,
}

---@class RectTransformUtility
RectTransformUtility = {}

---@param p1 RectTransform?
---@param p2 Vector2
---@param p3 Camera?
---@return boolean, Vector2?
function RectTransformUtility.ScreenPointToLocalPointInRectangle(p1, p2, p3) end

---@param p1 RectTransform?
---@param p2 Vector2
---@param p3 Camera?
---@return boolean, Vector3?
function RectTransformUtility.ScreenPointToWorldPointInRectangle(p1, p2, p3) end

---@param p1 RectTransform?
---@param p2 Vector2
---@param p3 Camera?
---@return boolean
function RectTransformUtility.RectangleContainsScreenPoint(p1, p2, p3) end

---@param p1 Camera?
---@param p2 Vector3
---@return Vector2
function RectTransformUtility.WorldToScreenPoint(p1, p2) end

---@class RenderSettings
---@field fog boolean
---@field fogColor Color
---@field fogMode integer
---@field fogDensity number
---@field fogStartDistance number
---@field fogEndDistance number
---@field ambientLight Color
RenderSettings = {}

---@enum RenderSettings.FogMode
RenderSettings.FogMode = {
  Linear = 1,
  Exponential = 2,
  ExponentialSquared = 3,
}

---@class RenderTexture : Texture
---@field depth integer read only
RenderTexture = {}

---@param p1 integer
---@param p2 integer
---@param p3 integer
---@return RenderTexture?
function RenderTexture.New(p1, p2, p3) end

---@return boolean
function RenderTexture:Create() end

---@return boolean
function RenderTexture:IsCreated() end

function RenderTexture:Release() end

---@class Renderer : Component
---@field enabled boolean
---@field lightmapIndex integer
---@field lightmapScaleOffset Vector4
---@field sortingLayerName string
---@field sortingOrder integer
---@field sharedMaterial Material?
---@field sharedMaterials Material?[]
---@field material Material?
---@field materials Material?[]
Renderer = {}

---@class ResourceManager : Manager
ResourceManager = {}

---@param p1 string
---@param p2 function
function ResourceManager:Initialize(p1, p2) end

---@overload fun(self: ResourceManager, p1: string, p2: string[], p3: function)
---@param p1 string
---@param p2 string
---@param p3 function
function ResourceManager:LoadPrefab(p1, p2, p3) end

---@param p1 string
---@param p2 string[]
---@param p3 function
function ResourceManager:LoadLuaPrefab(p1, p2, p3) end

---@param p1 string
function ResourceManager:UnloadAssetBundle(p1) end

---@param p1 string
---@return Object?
function ResourceManager.ResourceLoad(p1) end

---@class RotationTween : Tween
RotationTween = {}

---@param p1 GameObject?
---@param p2 number
---@param p3 Vector3
---@return RotationTween?
function RotationTween.Begin(p1, p2, p3) end

---@class RuntimePlatform
---@field OSXEditor integer constant
---@field OSXPlayer integer constant
---@field WindowsPlayer integer constant
---@field WindowsEditor integer constant
---@field IPhonePlayer integer constant
---@field Android integer constant
---@field LinuxPlayer integer constant
---@field LinuxEditor integer constant
RuntimePlatform = {}

---@class Screen
---@field width integer read only
---@field height integer read only
---@field dpi number read only
---@field orientation integer
---@field sleepTimeout integer
Screen = {}

---@param p1 integer
---@param p2 integer
function Screen.SetResolution(p1, p2) end

---@class ScreenOrientation
---@field Unknown integer constant
---@field Portrait integer constant
---@field PortraitUpsideDown integer constant
---@field LandscapeLeft integer constant
---@field LandscapeRight integer constant
ScreenOrientation = {}

---@class Selectable : UIBehaviour
---@field interactable boolean
---@field targetGraphic Object?
---@field transition integer
---@field currentSelectionState integer read only
Selectable = {}

---@return boolean
function Selectable:IsInteractable() end

function Selectable:Select() end

---@enum Selectable.Transition
Selectable.Transition = {
  None = 0,
  ColorTint = 1,
}

---@enum Selectable.SelectionState
Selectable.SelectionState = {
  Normal = 0,
  Highlighted = 1,
  Pressed = 2,
  Selected = 3,
  Disabled = 4,
}

---@class Shader : Object
Shader = {}

---@class ShadowMapCamera : Behaviour
ShadowMapCamera = {}

---@param p1 Projector?
function ShadowMapCamera:SetProjector(p1) end

---@class ShowFps : Behaviour
---@field f_UpdateInterval number
---@field str string
ShowFps = {}

---@class SkinnedMeshRenderer : Renderer
---@field sharedMesh Object?
---@field rootBone Object?
---@field bones any[]
SkinnedMeshRenderer = {}

---@class SleepTimeout
---@field NeverSleep integer constant
---@field SystemSetting integer constant
SleepTimeout = {}

---@class Slider : Selectable
---@field minValue number
---@field maxValue number
---@field wholeNumbers boolean
---@field value number
---@field normalizedValue number
---@field onValueChanged SliderEvent? read only
Slider = {}

---@param p1 number
function Slider:SetValueWithoutNotify(p1) end

---@class SliderEvent
---@field listenerCount integer read only
SliderEvent = {}

---@param p1 function
function SliderEvent:AddListener(p1) end

function SliderEvent:RemoveAllListeners() end

---@param p1 number
function SliderEvent:Invoke(p1) end

-- Only with the test kit (hostwerk-player --test-kit or --test).
---@class SpeedLine : Behaviour
SpeedLine = {}

---@class Sprite : Object
---@field texture Texture2D? read only
---@field rect Rect read only
---@field pivot Vector2 read only
---@field pixelsPerUnit number read only
Sprite = {}

-- Only with the test kit (hostwerk-player --test-kit or --test).
---@class StartConfig : Behaviour
StartConfig = {}

-- Only with the test kit (hostwerk-player --test-kit or --test).
---@class TengEffect : Behaviour
---@field teng1 Object?
---@field teng2 Object?
---@field teng3 Object?
---@field startTime1 number
---@field startTime2 number
---@field startTime3 number
TengEffect = {}

-- Only with the test kit (hostwerk-player --test-kit or --test).
---@class TestKit
TestKit = {}

---@param p1 number
---@param p2 number
---@param p3 integer?
---@param p4 integer?
function TestKit.Press(p1, p2, p3, p4) end

---@param p1 number
---@param p2 number
---@param p3 integer?
function TestKit.Move(p1, p2, p3) end

---@param p1 number
---@param p2 number
---@param p3 integer?
function TestKit.Release(p1, p2, p3) end

---@param p1 number
---@param p2 number
---@param p3 integer?
function TestKit.Tap(p1, p2, p3) end

---@param p1 number
---@param p2 number
---@param p3 number
---@param p4 number
function TestKit.Scroll(p1, p2, p3, p4) end

function TestKit.Submit() end

function TestKit.Cancel() end

---@param p1 string
function TestKit.TapObject(p1) end

---@return TestKitDraw?[]
function TestKit.DrawList() end

---@param p1 string
function TestKit.Screenshot(p1) end

TestKit.Frames = function(...) end

TestKit.Until = function(...) end

-- Only with the test kit (hostwerk-player --test-kit or --test).
---@class TestKitDraw
---@field camera Camera? read only
---@field kind string read only
---@field path string read only
---@field rect Rect? read only
---@field color Color read only
---@field texture string read only
---@field text string read only
---@field material string read only
---@field shader string read only
---@field sortingLayer integer read only
---@field sortingOrder integer read only
TestKitDraw = {}

---@class Text : Graphic
---@field text string
---@field fontSize integer
Text = {}

---@class Texture : Object
---@field width integer read only
---@field height integer read only
Texture = {}

---@class Texture2D : Texture
Texture2D = {}

---@param p1 integer
---@param p2 integer
---@return Texture2D?
function Texture2D.New(p1, p2) end

---@param p1 Texture2D
---@param p2 string
---@return boolean
function Texture2D.LoadImage(p1, p2) end

---@return string
function Texture2D:EncodeToPNG() end

---@param p1 integer
---@param p2 integer
---@return Color
function Texture2D:GetPixel(p1, p2) end

---@param p1 integer
---@param p2 integer
---@param p3 Color
function Texture2D:SetPixel(p1, p2, p3) end

function Texture2D:Apply() end

---@class ThreadManager : Manager
ThreadManager = {}

---@param p1 ThreadManager
---@param p2 table
---@param p3 function
function ThreadManager:AddEvent(p1, p2, p3) end

---@class Time
---@field deltaTime number read only
---@field unscaledDeltaTime number read only
---@field timeScale number
---@field time number read only
---@field unscaledTime number read only
---@field realtimeSinceStartup number read only
---@field timeSinceLevelLoad number read only
---@field frameCount integer read only
---@field fixedDeltaTime number
---@field fixedTime number read only
---@field maximumDeltaTime number read only
Time = {}

---@class Toggle : Selectable
---@field graphic Object?
---@field toggleTransition integer
---@field group Object?
---@field isOn boolean
---@field onValueChanged ToggleEvent? read only
Toggle = {}

---@param p1 boolean
function Toggle:SetIsOnWithoutNotify(p1) end

---@class ToggleEvent
---@field listenerCount integer read only
ToggleEvent = {}

---@param p1 function
function ToggleEvent:AddListener(p1) end

function ToggleEvent:RemoveAllListeners() end

---@param p1 boolean
function ToggleEvent:Invoke(p1) end

---@class ToggleGroup : UIBehaviour
---@field allowSwitchOff boolean
ToggleGroup = {}

---@param p1 Toggle?
function ToggleGroup:NotifyToggleOn(p1) end

---@return boolean
function ToggleGroup:AnyTogglesOn() end

---@return Toggle?[]
function ToggleGroup:ActiveToggles() end

---@return Toggle?
function ToggleGroup:GetFirstActiveToggle() end

---@param p1 Toggle?
function ToggleGroup:RegisterToggle(p1) end

---@param p1 Toggle?
function ToggleGroup:UnregisterToggle(p1) end

function ToggleGroup:EnsureValidState() end

---@param p1 boolean?
function ToggleGroup:SetAllTogglesOff(p1) end

---@class Tools
---@field isApplePlatform boolean read only
---@field isAndroidPlatform boolean read only
---@field isEditorPlatform boolean read only
Tools = {}

---@return Tools?
function Tools.New() end

---@overload fun(p1: table, p2: string, p3: function, p4: boolean)
---@param p1 string
---@param p2 function
---@param p3 boolean
---@return string[]
function Tools.FindAllFile(p1, p2, p3) end

---@param p1 string
---@return boolean
function Tools.ExistsFile(p1) end

---@param p1 string
function Tools.DeleteFile(p1) end

---@param p1 string
---@param p2 string
---@param p3 boolean
function Tools.CopyFile(p1, p2, p3) end

---@param p1 string
---@return string
function Tools.GetFileName(p1) end

---@param p1 string
---@return string
function Tools.GetDirectoryName(p1) end

---@param p1 string
---@return boolean
function Tools.ExistsDirectory(p1) end

---@param p1 string
function Tools.DeleteDirectory(p1) end

---@param p1 string
function Tools.CreateDirectory(p1) end

---@param p1 string
---@param p2 string
---@param p3 boolean
function Tools.CopyDirectory(p1, p2, p3) end

---@param p1 string
---@return string
function Tools.ReadAllText(p1) end

---@param p1 string
---@param p2 string
function Tools.WriteAllText(p1, p2) end

---@param p1 string
---@param p2 string
function Tools.WriteAllBytes(p1, p2) end

---@param p1 string
---@return string
function Tools.ReadContentFileText(p1) end

---@param p1 string
---@param p2 string
---@param p3 string
---@return string?
function Tools.ReadByteFromFileImm(p1, p2, p3) end

---@param p1 string
---@param p2 string
---@param p3 string
---@return string
function Tools.ReadAllTextBySearch(p1, p2, p3) end

---@param p1 string
---@param p2 string
function Tools.Compress(p1, p2) end

---@param p1 string
---@param p2 string
---@return boolean
function Tools.Decompress(p1, p2) end

---@param p1 string
---@param p2 string
function Tools.SendMessageCommand(p1, p2) end

---@return integer
function Tools.getNowTicks() end

---@param p1 string
---@return string
function Tools.Encode(p1) end

---@param p1 string
---@return string
function Tools.Decode(p1) end

---@param p1 Transform?
---@param p2 Shader?
function Tools.setShaderInChildren(p1, p2) end

---@param p1 Material?
---@param p2 Shader?
function Tools.resetMat(p1, p2) end

---@param p1 GameObject?
---@param p2 Material?
function Tools.setSkinnedMeshRendererMatieralInChildren(p1, p2) end

---@param p1 Transform?
---@param p2 integer
function Tools.setLayerInChildren(p1, p2) end

---@return string
function Tools.getUID() end

---@return string
function Tools.GetDataString() end

---@class Transform : Component
---@field localPosition Vector3
---@field localRotation Quaternion
---@field localScale Vector3
---@field localEulerAngles Vector3
---@field position Vector3
---@field rotation Quaternion
---@field eulerAngles Vector3
---@field lossyScale Vector3 read only
---@field forward Vector3 read only
---@field up Vector3 read only
---@field right Vector3 read only
---@field parent Transform?
---@field root Transform? read only
---@field childCount integer read only
Transform = {}

---@param p1 Transform?
---@param p2 boolean?
function Transform:SetParent(p1, p2) end

---@param p1 integer
---@return Transform?
function Transform:GetChild(p1) end

---@param p1 string
---@return Transform?
function Transform:Find(p1) end

---@return integer
function Transform:GetSiblingIndex() end

---@param p1 integer
function Transform:SetSiblingIndex(p1) end

function Transform:SetAsFirstSibling() end

function Transform:SetAsLastSibling() end

---@param p1 Transform?
---@return boolean
function Transform:IsChildOf(p1) end

function Transform:DetachChildren() end

---@param p1 Vector3
function Transform:Translate(p1) end

---@param p1 Vector3
function Transform:Rotate(p1) end

---@param p1 Vector3
---@param p2 Vector3?
function Transform:LookAt(p1, p2) end

---@param p1 Vector3
---@return Vector3
function Transform:TransformPoint(p1) end

---@param p1 Vector3
---@return Vector3
function Transform:InverseTransformPoint(p1) end

---@param p1 Vector3
---@return Vector3
function Transform:TransformDirection(p1) end

---@param p1 Vector3
---@return Vector3
function Transform:InverseTransformDirection(p1) end

-- Only with the test kit (hostwerk-player --test-kit or --test).
---@class TrapConfig : Behaviour
---@field id integer
---@field speed number
---@field points any[]
---@field dropId integer
---@field dropTime number
---@field param1Desc string
---@field param1 number
---@field param2Desc string
---@field param2 number
---@field param3Desc string
---@field param3 number
TrapConfig = {}

---@class TriggerConfig : Behaviour
---@field id integer
---@field scriptId integer
TriggerConfig = {}

---@class Tween : Behaviour
---@field from Vector3
---@field to Vector3
---@field delay number
---@field duration number
---@field method integer
---@field running boolean read only
Tween = {}

---@param p1 boolean
function Tween:Play(p1) end

function Tween:ResetToBeginning() end

---@class UIBehaviour : Behaviour
---@field rectTransform RectTransform? read only
UIBehaviour = {}

---@return boolean
function UIBehaviour:IsActive() end

---@return boolean
function UIBehaviour:IsDestroyed() end

-- Only with the test kit (hostwerk-player --test-kit or --test).
---@class UICanvasScale : Behaviour
UICanvasScale = {}

---@class UIEventListener : EventTrigger
---@field onClick function
---@field onDown function
---@field onUp function
---@field onEnter function
---@field onExit function
---@field onSelect function
---@field onCancel function
---@field onScroll function
---@field onBeginDrag function
---@field onDrag function
---@field onEndDrag function
UIEventListener = {}

---@param p1 GameObject?
---@return UIEventListener?
function UIEventListener.Get(p1) end

---@param p1 PointerEventData
function UIEventListener:OnPointerClick(p1) end

---@param p1 PointerEventData
function UIEventListener:OnPointerDown(p1) end

---@param p1 PointerEventData
function UIEventListener:OnPointerUp(p1) end

---@param p1 PointerEventData
function UIEventListener:OnPointerEnter(p1) end

---@param p1 PointerEventData
function UIEventListener:OnPointerExit(p1) end

---@param p1 BaseEventData
function UIEventListener:OnSelect(p1) end

---@param p1 BaseEventData
function UIEventListener:OnCancel(p1) end

---@param p1 PointerEventData
function UIEventListener:OnScroll(p1) end

---@param p1 PointerEventData
function UIEventListener:OnBeginDrag(p1) end

---@param p1 PointerEventData
function UIEventListener:OnDrag(p1) end

---@param p1 PointerEventData
function UIEventListener:OnEndDrag(p1) end

---@param p1 function
---@return function
function UIEventListener.VoidPointerDelegate(p1) end

---@param p1 function
---@return function
function UIEventListener.VoidBaseDelegate(p1) end

-- Only with the test kit (hostwerk-player --test-kit or --test).
---@class UIIrregularButton : Behaviour
UIIrregularButton = {}

-- Only with the test kit (hostwerk-player --test-kit or --test).
---@class UIPolygon : Image
UIPolygon = {}

---@param p1 Vector2
---@param p2 Camera?
---@return boolean
function UIPolygon:IsRaycastLocationValid(p1, p2) end

---@class UISpriteConfig : Behaviour
---@field m_spriteList Sprite?[]
UISpriteConfig = {}

---@param p1 string
---@return Sprite?
function UISpriteConfig:GetSprite(p1) end

---@param p1 Sprite
function UISpriteConfig:AddSprite(p1) end

---@return integer
function UISpriteConfig:Count() end

-- Only with the test kit (hostwerk-player --test-kit or --test).
---@class UVAnim : Behaviour
---@field matIndex integer
---@field textureName string
---@field xSpeed number
---@field ySpeed number
UVAnim = {}

-- Only with the test kit (hostwerk-player --test-kit or --test).
---@class UVScale : Behaviour
---@field renderers any[]
---@field scales any[]
UVScale = {}

---@class UrlFetch : AsyncOperation
---@field url string read only
---@field text string read only
---@field bytes string read only
---@field httpStatus integer read only
---@field texture Texture2D? read only
UrlFetch = {}

---@class UrlFetcher
UrlFetcher = {}

---@param p1 string
---@return UrlFetch?
function UrlFetcher.Fetch(p1) end

---@class Util
---@field DataPath string read only
---@field NetAvailable boolean read only
---@field IsWifi boolean read only
Util = {}

---@param p1 any
---@return integer
function Util.Int(p1) end

---@param p1 any
---@return number
function Util.Float(p1) end

---@param p1 any
---@return integer
function Util.Long(p1) end

---@overload fun(p1: number, p2: number): number
---@param p1 integer
---@param p2 integer
---@return integer
function Util.Random(p1, p2) end

---@param p1 string
---@return string
function Util.Uid(p1) end

---@return integer
function Util.GetTime() end

---@param p1 string
---@return string
function Util.md5(p1) end

---@param p1 string
---@return string
function Util.GetMD5(p1) end

---@param p1 string
---@return string
function Util.md5Byte(p1) end

---@param p1 string
---@return string
function Util.md5file(p1) end

---@overload fun(p1: Transform?, p2: string): GameObject?
---@param p1 GameObject?
---@param p2 string
---@return GameObject?
function Util.Child(p1, p2) end

---@overload fun(p1: Transform?, p2: string): GameObject?
---@param p1 GameObject?
---@param p2 string
---@return GameObject?
function Util.Peer(p1, p2) end

---@param p1 Transform?
function Util.ClearChild(p1) end

---@param p1 GameObject?
---@param p2 table
---@return LuaBehaviour?
function Util.AddLuaScript(p1, p2) end

---@param p1 boolean?
---@return string
function Util.AppContentPath(p1) end

---@return string
function Util.GetRelativePath() end

---@param p1 string
---@return string
function Util.GetFileText(p1) end

---@param p1 string
---@param p2 string
---@return string?
function Util.ReadZipBytes(p1, p2) end

function Util.ClearMemory() end

---@param p1 string
function Util.Log(p1) end

---@param p1 string
function Util.LogWarning(p1) end

---@param p1 string
function Util.LogError(p1) end

---@return integer
function Util.CheckRuntimeFile() end

---@return boolean
function Util.CheckEnvironment() end

---@param p1 string
---@param p2 string
---@param p3 any[]?
---@return any[]?
function Util.CallMethod(p1, p2, p3) end

---@class Vector2
Vector2 = {}

Vector2.Distance = function(...) end

Vector2.Dot = function(...) end

Vector2.Lerp = function(...) end

Vector2.New = function(...) end

Vector2.Scale = function(...) end

---@class Vector3
Vector3 = {}

Vector3.Cross = function(...) end

Vector3.Distance = function(...) end

Vector3.Dot = function(...) end

Vector3.Lerp = function(...) end

Vector3.LerpUnclamped = function(...) end

Vector3.Magnitude = function(...) end

Vector3.MoveTowards = function(...) end

Vector3.New = function(...) end

Vector3.Normalize = function(...) end

Vector3.Scale = function(...) end

---@class Vector4
Vector4 = {}

Vector4.Lerp = function(...) end

Vector4.New = function(...) end

---@class View : Base
View = {}

---@class WebPanel : Behaviour
WebPanel = {}

---@param p1 string
function WebPanel:OpenWeb(p1) end

function WebPanel:CloseWeb() end

---@class ZBGuideHelper : Behaviour
---@field guideRoot Object?
---@field uiCamera Object?
ZBGuideHelper = {}

---@param p1 string
---@return boolean
function ZBGuideHelper:uiExists(p1) end

---@param p1 string
---@return Transform?
function ZBGuideHelper:findUi(p1) end

---@overload fun(self: ZBGuideHelper, p1: string, p2: Transform?): Vector2
---@overload fun(self: ZBGuideHelper, p1: string, p2: RectTransform?, p3: Camera?): Vector2
---@overload fun(self: ZBGuideHelper, p1: string, p2: Transform?, p3: Camera?): Vector2
---@param p1 string
---@param p2 RectTransform?
---@return Vector2
function ZBGuideHelper:getUiPosition(p1, p2) end

---@param p1 string
function ZBGuideHelper:tryClick(p1) end

-- Only with the test kit (hostwerk-player --test-kit or --test).
---@class ZBItemCloner : Behaviour
---@field itemCount integer
---@field cloneItem Object?
ZBItemCloner = {}

function ZBItemCloner:refresh() end

-- Only with the test kit (hostwerk-player --test-kit or --test).
---@class ZBLiuGuang : Behaviour
---@field rangeSeconds number
ZBLiuGuang = {}

---@class ZBNativeBridge : Behaviour
---@field NAME string constant
ZBNativeBridge = {}

---@param p1 function
function ZBNativeBridge.Init(p1) end

---@param p1 string
function ZBNativeBridge.SendToSdk(p1) end

---@param p1 string
function ZBNativeBridge:OnResult(p1) end

---@class ZBScrollRect : UIBehaviour
---@field itemTemplate Object?
---@field itemSpace Vector2
---@field totalCount integer
---@field itemNumber integer
---@field centerOnChild boolean
---@field padding Vector2
---@field content RectTransform?
---@field horizontal boolean
---@field vertical boolean
---@field movementType integer
---@field elasticity number
---@field inertia boolean
---@field decelerationRate number
---@field scrollSensitivity number
---@field viewport RectTransform?
---@field velocity Vector2
---@field normalizedPosition Vector2
---@field horizontalNormalizedPosition number
---@field verticalNormalizedPosition number
---@field minWidth number read only
---@field preferredWidth number read only
---@field flexibleWidth number read only
---@field minHeight number read only
---@field preferredHeight number read only
---@field flexibleHeight number read only
---@field layoutPriority integer read only
---@field onCenter function
---@field createCallback function
---@field changeCallback function
ZBScrollRect = {}

---@enum ZBScrollRect.MovementType
ZBScrollRect.MovementType = {
  Unrestricted = 0,
  Elastic = 1,
  Clamped = 2,
}

---@overload fun(self: ZBScrollRect, p1: integer)
function ZBScrollRect:RefreshList() end

---@return integer
function ZBScrollRect:Next() end

---@return integer
function ZBScrollRect:Previous() end

---@param p1 Vector2
function ZBScrollRect:handleScrollRectValueChange(p1) end

---@param p1 integer
function ZBScrollRect:Rebuild(p1) end

function ZBScrollRect:LayoutComplete() end

function ZBScrollRect:GraphicUpdateComplete() end

---@return boolean
function ZBScrollRect:IsActive() end

function ZBScrollRect:StopMovement() end

---@param p1 PointerEventData
function ZBScrollRect:OnScroll(p1) end

---@param p1 PointerEventData
function ZBScrollRect:OnInitializePotentialDrag(p1) end

---@param p1 PointerEventData
function ZBScrollRect:OnBeginDrag(p1) end

---@param p1 PointerEventData
function ZBScrollRect:OnEndDrag(p1) end

---@param p1 PointerEventData
function ZBScrollRect:OnDrag(p1) end

function ZBScrollRect:CalculateLayoutInputHorizontal() end

function ZBScrollRect:CalculateLayoutInputVertical() end

function ZBScrollRect:SetLayoutHorizontal() end

function ZBScrollRect:SetLayoutVertical() end

-- Only with the test kit (hostwerk-player --test-kit or --test).
---@class ZBSpriteSheet : Behaviour
---@field sprites any[]
---@field FPS number
---@field startFrame integer
ZBSpriteSheet = {}

---@param p1 number
---@param p2 number
---@param p3 integer
---@param p4 integer
---@return integer
function ZBSpriteSheet.FrameAt(p1, p2, p3, p4) end

---@class ZBToggle : Selectable
---@field toggleTransition integer
---@field graphic Object?
---@field onValueChanged ToggleEvent?
---@field group Behaviour?
---@field isOn boolean
ZBToggle = {}

---@param p1 integer
function ZBToggle:Rebuild(p1) end

function ZBToggle:LayoutComplete() end

function ZBToggle:GraphicUpdateComplete() end

---@param p1 PointerEventData
function ZBToggle:OnPointerClick(p1) end

---@param p1 BaseEventData
function ZBToggle:OnSubmit(p1) end

---@enum ZBToggle.ToggleTransition
ZBToggle.ToggleTransition = {
  None = 0,
  Fade = 1,
}

-- Only with the test kit (hostwerk-player --test-kit or --test).
---@class ZBToggleGroup : UIBehaviour
---@field m_AllowSwitchOff boolean
---@field allowSwitchOff boolean
---@field toggles ZBToggle?[] read only
ZBToggleGroup = {}

---@param p1 ZBToggle?
function ZBToggleGroup:RegisterToggle(p1) end

---@param p1 ZBToggle?
function ZBToggleGroup:UnregisterToggle(p1) end

---@param p1 ZBToggle?
function ZBToggleGroup:NotifyToggleOn(p1) end

---@param p1 ZBToggle?
function ZBToggleGroup:ValidateToggleIsInGroup(p1) end

---@return boolean
function ZBToggleGroup:AnyTogglesOn() end

---@return ZBToggle?[]
function ZBToggleGroup:ActiveToggles() end

function ZBToggleGroup:SetAllTogglesOff() end

---@class ZBTweenDirector : Behaviour
---@field m_actor Object?
ZBTweenDirector = {}

---@overload fun(self: ZBTweenDirector, p1: Vector3, p2: Vector3)
function ZBTweenDirector:Init() end

---@overload fun(self: ZBTweenDirector, p1: Vector3, p2: number, p3: number, p4: function, p5: integer)
---@param p1 Vector3
---@param p2 number
---@param p3 number
---@param p4 function
function ZBTweenDirector:AddNextPosition(p1, p2, p3, p4) end

---@overload fun(self: ZBTweenDirector, p1: Vector3, p2: number, p3: number, p4: function, p5: integer)
---@param p1 Vector3
---@param p2 number
---@param p3 number
---@param p4 function
function ZBTweenDirector:AddNextRotation(p1, p2, p3, p4) end

function ZBTweenDirector:Play() end

function ZBTweenDirector:Clear() end

-- Only with the test kit (hostwerk-player --test-kit or --test).
---@class ZBUICamera : Behaviour
---@field originValue number read only
---@field DESIGN_RESOLUTION_WIDTH number constant
---@field DESIGN_RESOLUTION_HEIGHT number constant
---@field DESIGN_RATE number constant
ZBUICamera = {}

---@param p1 Camera?
function ZBUICamera:init(p1) end

---@class ZIP
---@field DirectorySeparatorChar string
ZIP = {}

---@param p1 string
---@param p2 string
---@param p3 integer
function ZIP.compress(p1, p2, p3) end

---@overload fun(p1: string, p2: string, p3: boolean): boolean
---@overload fun(p1: string?): string?
---@param p1 string
---@param p2 string
---@return boolean
function ZIP.decompress(p1, p2) end

---@param p1 string
---@return string
function ZIP.checkFileSeparatorChar(p1) end

---@param p1 string
---@return string
function ZIP.checkDirectorSeparatorChar(p1) end

---@class ZIP2
---@field DirectorySeparatorChar string
ZIP2 = {}

---@param p1 string
---@param p2 string
---@param p3 integer
function ZIP2.compress(p1, p2, p3) end

---@param p1 string
---@param p2 string
---@return boolean
function ZIP2.decompress(p1, p2) end

---@param p1 string
---@return string
function ZIP2.checkFileSeparatorChar(p1) end

---@param p1 string
---@return string
function ZIP2.checkDirectorSeparatorChar(p1) end

-- Only with the test kit (hostwerk-player --test-kit or --test).
---@class chanying : Behaviour
---@field meshs any[]
---@field material Object?
---@field eulerAngle Vector3
---@field size Vector3
---@field xiaosanshij number
---@field shichang number
---@field jiange number
chanying = {}

-- Only with the test kit (hostwerk-player --test-kit or --test).
---@class test : Behaviour
---@field cube Object?
---@field sphere Object?
test = {}
