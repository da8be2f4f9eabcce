	endscope

    //! runtextmacro Struct("Hero")
    	//! runtextmacro LinkToStaticStruct("Hero", "Agility")
    	//! runtextmacro LinkToStaticStruct("Hero", "Intelligence")
    	//! runtextmacro LinkToStaticStruct("Hero", "Strength")

		static method Init takes nothing returns nothing
			call thistype.Agility.Init()
			call thistype.Intelligence.Init()
			call thistype.Strength.Init()
		endmethod
    endstruct
endscope

//! runtextmacro StaticStruct("BJUnit")
    //! runtextmacro LinkToStaticStruct("BJUnit", "Armor")
    //! runtextmacro LinkToStaticStruct("BJUnit", "Attack")
    //! runtextmacro LinkToStaticStruct("BJUnit", "Damage")
    //! runtextmacro LinkToStaticStruct("BJUnit", "Hero")
    //! runtextmacro LinkToStaticStruct("BJUnit", "Movement")

    static method Init takes nothing returns nothing
        call thistype(NULL).Armor.Init()
        call thistype(NULL).Attack.Init()
        call thistype(NULL).Damage.Init()
        call thistype(NULL).Hero.Init()
    endmethod
endstruct

//! runtextmacro BaseStruct("UnitAttackSplash", "UNIT_ATTACK_SPLASH")
    //! runtextmacro CreateAnyState("areaRange", "AreaRange", "real")
    //! runtextmacro CreateAnyState("damageFactor", "DamageFactor", "real")

    method Destroy takes nothing returns nothing
        call this.deallocate()
    endmethod

    static method Create takes real areaRange, real damageFactor returns thistype
        local thistype this = thistype.allocate()

        set this.areaRange = areaRange
        set this.damageFactor = damageFactor

        return this
    endmethod
endstruct

//! runtextmacro Folder("UnitClass")
    //! runtextmacro Struct("Id")
        //! runtextmacro GetKeyArray("KEY_ARRAY")

        //! runtextmacro CreateSimpleAddState("integer", "KEY_ARRAY + this")
    endstruct

    //! runtextmacro Folder("Data")
        //! runtextmacro Folder("Integer")
            //! runtextmacro Struct("Table")
                //! runtextmacro Data_Type_Table_Implement("UnitClass", "Integer", "integer")
            endstruct
        endscope

        //! runtextmacro Struct("Integer")
            //! runtextmacro LinkToStruct("Integer", "Table")

            //! runtextmacro Data_Type_Implement("UnitClass", "Integer", "integer")
        endstruct
    endscope

    //! runtextmacro Struct("Data")
        //! runtextmacro LinkToStruct("Data", "Integer")

        //! runtextmacro Data_Implement("UnitClass")
    endstruct
endscope

//! runtextmacro BaseStruct("UnitClass", "UNIT_CLASS")
    static thistype AIR
    static thistype DEAD
    static thistype GROUND
    static thistype HERO
    static thistype ILLUSION
    static thistype MECHANICAL
    static thistype NEUTRAL
    static thistype STRUCTURE
    static thistype SUMMON
    static thistype UNDECAYABLE
    static thistype UPGRADED
    static thistype WARD

    //! runtextmacro CreateAnyState("name", "Name", "string")

    //! runtextmacro LinkToStruct("UnitClass", "Data")
    //! runtextmacro LinkToStruct("UnitClass", "