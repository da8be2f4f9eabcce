//===========================================================================
// Hold the Bridge
//
// A small arena script: two teams defend a bridge, creeps spawn in waves,
// heroes earn gold for kills and the first team to 50 kills wins.
//
// The script declares the handful of handle types and natives it needs
// itself, so it can be checked on its own. A few mistakes are left in on
// purpose (look for "oops": each says what the checker reports, and where).
//===========================================================================

type agent extends handle
type event extends agent
type player extends agent
type widget extends agent
type unit extends widget
type item extends widget
type trigger extends agent
type triggeraction extends agent
type triggercondition extends agent
type boolexpr extends agent
type conditionfunc extends boolexpr
type timer extends agent
type group extends agent
type force extends agent
type location extends agent
type rect extends agent
type sound extends agent
type playerunitevent extends event

constant native GetTriggerUnit takes nothing returns unit
constant native GetKillingUnit takes nothing returns unit
constant native GetEnumUnit takes nothing returns unit
constant native GetOwningPlayer takes unit whichUnit returns player
constant native GetPlayerId takes player whichPlayer returns integer
constant native Player takes integer number returns player
constant native GetUnitTypeId takes unit whichUnit returns integer

native CreateTrigger takes nothing returns trigger
native TriggerAddAction takes trigger whichTrigger, code actionFunc returns triggeraction
native TriggerAddCondition takes trigger whichTrigger, boolexpr condition returns triggercondition
native TriggerRegisterPlayerUnitEvent takes trigger whichTrigger, player whichPlayer, playerunitevent whichEvent, boolexpr filter returns event
native Condition takes code func returns conditionfunc
native CreateTimer takes nothing returns timer
native TimerStart takes timer whichTimer, real timeout, boolean periodic, code handlerFunc returns nothing
native CreateGroup takes nothing returns group
native DestroyGroup takes group whichGroup returns nothing
native GroupEnumUnitsInRect takes group whichGroup, rect r, boolexpr filter returns nothing
native ForGroup takes group whichGroup, code callback returns nothing
native Rect takes real minx, real miny, real maxx, real maxy returns rect
native CreateUnit takes player id, integer unitid, real x, real y, real face returns unit
native KillUnit takes unit whichUnit returns nothing
native IsUnitType takes unit whichUnit, integer whichType returns boolean
native GetUnitX takes unit whichUnit returns real
native GetUnitY takes unit whichUnit returns real
native SetUnitPosition takes unit whichUnit, real newX, real newY returns nothing
native GetPlayerState takes player whichPlayer, integer whichState returns integer
native SetPlayerState takes player whichPlayer, integer whichState, integer value returns nothing
native DisplayTextToPlayer takes player toPlayer, real x, real y, string message returns nothing
native I2S takes integer i returns string
native R2I takes real r returns integer
native SquareRoot takes real x returns real
native GetRandomInt takes integer lowBound, integer highBound returns integer
native GetRandomReal takes real lowBound, real highBound returns real
native ConvertPlayerUnitEvent takes integer i returns playerunitevent

globals
    // Game rules
    constant integer TEAM_WEST = 0
    constant integer TEAM_EAST = 1
    constant integer PLAYERS_PER_TEAM = 4
    constant integer KILLS_TO_WIN = 50
    constant integer WAVE_SIZE = 6
    constant real WAVE_INTERVAL = 30.0
    constant real BRIDGE_X = 0.0
    constant real BRIDGE_Y = -256.0
    constant integer PLAYER_STATE_RESOURCE_GOLD = 1
    constant integer UNIT_TYPE_HERO = 0

    // Unit types
    constant integer CREEP_FOOTMAN = 'hfoo'
    constant integer CREEP_GRUNT = 'ogru'
    constant integer HERO_PALADIN = 'Hpal'

    playerunitevent EVENT_PLAYER_UNIT_DEATH = ConvertPlayerUnitEvent(20)

    // State
    integer array udg_TeamKills
    integer array udg_HeroKills
    unit array udg_Heroes
    string array udg_TeamNames
    integer udg_Wave = 0
    boolean udg_GameOver = false
    timer udg_WaveTimer = CreateTimer()
    rect udg_Bridge = null
    group udg_Temp = null
    real udg_BountyFactor = 1.5
endglobals

//===========================================================================
// Helpers
//===========================================================================

constant function TeamOf takes integer playerId returns integer
    if playerId < PLAYERS_PER_TEAM then
        return TEAM_WEST
    endif
    return TEAM_EAST
endfunction

function Distance takes real x1, real y1, real x2, real y2 returns real
    local real dx = x2 - x1
    local real dy = y2 - y1
    return SquareRoot(dx * dx + dy * dy)
endfunction

function Bounty takes integer wave returns integer
    local integer gold = 25 + wave * 5
    if wave > 10 then
        set gold = gold + R2I(gold * udg_BountyFactor)
    elseif wave > 5 then
        set gold = gold + 10
    else
        set gold = gold + 0
    endif
    return gold
endfunction

function AddGold takes player p, integer amount returns nothing
    local integer gold = GetPlayerState(p, PLAYER_STATE_RESOURCE_GOLD)
    call SetPlayerState(p, PLAYER_STATE_RESOURCE_GOLD, gold + amount)
endfunction

function Announce takes string message returns nothing
    local integer i = 0
    loop
        exitwhen i >= PLAYERS_PER_TEAM * 2
        call DisplayTextToPlayer(Player(i), 0.0, 0.0, message)
        set i = i + 1
    endloop
endfunction

function Score takes integer team returns string
    return udg_TeamNames[team] + ": " + I2S(udg_TeamKills[team]) + " / " + I2S(KILLS_TO_WIN)
endfunction

//===========================================================================
// Waves
//===========================================================================

function SpawnCreep takes player owner, integer unitType, integer slot returns unit
    local real x = BRIDGE_X + GetRandomReal(-64.0, 64.0)
    local real y = BRIDGE_Y + slot * 48.0
    return CreateUnit(owner, unitType, x, y, 270.0)
endfunction

function SpawnWave takes nothing returns nothing
    local integer slot = 0
    local unit u
    set udg_Wave = udg_Wave + 1
    loop
        exitwhen slot == WAVE_SIZE
        set u = SpawnCreep(Player(PLAYERS_PER_TEAM * 2), CREEP_FOOTMAN, slot)
        set u = SpawnCreep(Player(PLAYERS_PER_TEAM * 2 + 1), CREEP_GRUNT, -slot)
        set slot = slot + 1
    endloop
    set u = null
    call Announce("Wave " + I2S(udg_Wave) + " is crossing the bridge!")
endfunction

function PushBack takes nothing returns nothing
    local unit u = GetEnumUnit()
    local real d = Distance(GetUnitX(u), GetUnitY(u), BRIDGE_X, BRIDGE_Y)
    if d < 128.0 and not IsUnitType(u, UNIT_TYPE_HERO) then
        call SetUnitPosition(u, GetUnitX(u), GetUnitY(u) - 128.0)
    endif
    set u = null
endfunction

function ClearBridge takes nothing returns nothing
    set udg_Temp = CreateGroup()
    call GroupEnumUnitsInRect(udg_Temp, udg_Bridge, null)
    call ForGroup(udg_Temp, function PushBack)
    call DestroyGroup(udg_Temp)
    set udg_Temp = null
endfunction

// oops: the wave timer is started with a function that takes a parameter => at "function SpawnCreep": Function 'SpawnCreep' passed as code can't have parameters
function StartWaves takes nothing returns nothing
    call TimerStart(udg_WaveTimer, WAVE_INTERVAL, true, function SpawnCreep)
endfunction

//===========================================================================
// Kills and victory
//===========================================================================

function CheckVictory takes integer team returns boolean
    if udg_TeamKills[team] >= KILLS_TO_WIN then
        set udg_GameOver = true
        call Announce(udg_TeamNames[team] + " hold the bridge!")
        return true
    endif
    return false
endfunction

function OnDeathConditions takes nothing returns boolean
    return not udg_GameOver and GetKillingUnit() != null
endfunction

function OnDeath takes nothing returns nothing
    local unit killer = GetKillingUnit()
    local player owner = GetOwningPlayer(killer)
    local integer id = GetPlayerId(owner)
    local integer team = TeamOf(id)
    local integer gold
    set udg_TeamKills[team] = udg_TeamKills[team] + 1
    if udg_Heroes[id] == killer then
        set udg_HeroKills[id] = udg_HeroKills[id] + 1
    endif
    // oops: "gold" has not been given a value yet => at "gold": 'gold' is used before it's initialized
    call AddGold(owner, gold + Bounty(udg_Wave))
    debug call Announce(Score(team))
    if CheckVictory(team) then
        call ClearBridge()
    endif
    set killer = null
    set owner = null
endfunction

//===========================================================================
// Heroes
//===========================================================================

function CreateHeroes takes nothing returns nothing
    local integer id = 0
    local real angle
    loop
        exitwhen id >= PLAYERS_PER_TEAM * 2
        // oops: a single "=" where a comparison is meant => at "=": You need two equal signs to do a equality test
        if TeamOf(id) = TEAM_WEST then
            set angle = 0.0
        else
            set angle = 180.0
        endif
        set udg_Heroes[id] = CreateUnit(Player(id), HERO_PALADIN, BRIDGE_X - 1024.0 + angle * 11.0, BRIDGE_Y, angle)
        set id = id + 1
    endloop
endfunction

function ResetScores takes nothing returns nothing
    local integer team = TEAM_WEST
    loop
        exitwhen team > TEAM_EAST
        set udg_TeamKills[team] = 0
        set team = team + 1
    endloop
    // oops: a local after the first statement => at "local": Local variable declarations must be at the start of a function
    local integer id = 0
    loop
        exitwhen id >= PLAYERS_PER_TEAM * 2
        set udg_HeroKills[id] = 0
        set id = id + 1
    endloop
endfunction

//===========================================================================
// Triggers
//===========================================================================

function InitTrig_Death takes nothing returns nothing
    local trigger t = CreateTrigger()
    local integer id = 0
    loop
        exitwhen id > PLAYERS_PER_TEAM * 2 + 1
        call TriggerRegisterPlayerUnitEvent(t, Player(id), EVENT_PLAYER_UNIT_DEATH, null)
        set id = id + 1
    endloop
    call TriggerAddCondition(t, Condition(function OnDeathConditions))
    call TriggerAddAction(t, function OnDeath)
    set t = null
endfunction

function InitGlobals takes nothing returns nothing
    set udg_TeamNames[TEAM_WEST] = "The Alliance"
    set udg_TeamNames[TEAM_EAST] = "The Horde"
    set udg_Bridge = Rect(BRIDGE_X - 256.0, BRIDGE_Y - 512.0, BRIDGE_X + 256.0, BRIDGE_Y + 512.0)
    // oops: the bounty factor is a real, the wave counter an integer => at "udg_BountyFactor": Unable to convert type 'real' to type 'integer'
    set udg_Wave = udg_BountyFactor
endfunction

//! import "heroes.j"
function main takes nothing returns nothing
    call InitGlobals()
    call ResetScores()
    call CreateHeroes()
    call InitTrig_Death()
    call StartWaves()
    // oops: Announce takes one message => at "Announce": Function 'Announce' needs 1 parameters, but found 2
    call Announce("Defend the bridge!", 10.0)
endfunction
