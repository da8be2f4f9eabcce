eger TimerUtils___tN = 0
        constant integer TimerUtils___HELD=0x28829022
        //use a totally random number here, the more improbable someone uses it, the better.
//endglobals from TimerUtils
    // User-defined
    unit array              udg_character

    // Generated
    rect                    gg_rct_BigArseBaddytest    = null
    rect                    gg_rct_EnterHfil           = null
    rect                    gg_rct_EnterLookout        = null
    rect                    gg_rct_FruitGuard1test     = null
    rect                    gg_rct_FruitGuard2test     = null
    rect                    gg_rct_Hfil                = null
    rect                    gg_rct_LeaveLookout        = null
    rect                    gg_rct_NoBigBaddy          = null
    rect                    gg_rct_NoFruitGuard1       = null
    rect                    gg_rct_NoFruitGuard2       = null
    rect                    gg_rct_OlibuTourney        = null
    rect                    gg_rct_Otherworld          = null
    rect                    gg_rct_OtherworldChecker   = null
    rect                    gg_rct_OtherworldMoveOut   = null
    rect                    gg_rct_OtherworldMoveto1   = null
    rect                    gg_rct_OtherworldMoveto2   = null
    rect                    gg_rct_OTourneyEnter       = null
    rect                    gg_rct_OTourneyJoin        = null
    rect                    gg_rct_OTourneyRing        = null
    rect                    gg_rct_PikkonTourney       = null
    rect                    gg_rct_SpawnBubbles        = null
    rect                    gg_rct_SpawnGregory        = null
    rect                    gg_rct_SpawnLesser1        = null
    rect                    gg_rct_SpawnLesser2        = null
    rect                    gg_rct_SpawnLesser3        = null
    rect                    gg_rct_SpawnOlibu          = null
    rect                    gg_rct_SpawnPikkon         = null
    rect                    gg_rct_SpawnYamcha         = null
    rect                    gg_rct_TourneyEnter        = null
    rect                    gg_rct_TourneyFighter1     = null
    rect                    gg_rct_TourneyFighter2     = null
    rect                    gg_rct_TourneyRing         = null
    rect                    gg_rct_TourneyWait         = null
    rect                    gg_rct_AnninRespawn        = null
    rect                    gg_rct_EnteringLookout     = null
    re