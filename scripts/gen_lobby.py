# Writes the start scene and the lobby scene (data/scenes/Start.json, SelectCharacter.json).
import json, os
DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'data')
WHITE=[1,1,1,1]; DARK=[0.12,0.14,0.22,0.94]; PANEL=[0.2,0.24,0.36,0.96]; GOLD=[0.98,0.78,0.25,1]
BLUE=[0.25,0.55,0.95,1]; GREEN=[0.3,0.78,0.42,1]; RED=[0.88,0.32,0.3,1]; GREY=[0.45,0.48,0.55,1]; PURPLE=[0.6,0.4,0.9,1]

def rect(w,h,anchor=(0.5,0.5)):
    return {"type":"RectLayout","anchorMin":list(anchor),"anchorMax":list(anchor),"pivot":[0.5,0.5],"sizeDelta":[w,h]}
def node(name,x,y,w,h,comps=(),children=(),active=True,anchor=(0.5,0.5)):
    n={"name":name,"position":[x,y,0],"components":[rect(w,h,anchor)]+list(comps)}
    if children: n["children"]=list(children)
    if not active: n["active"]=False
    return n
def label(name,x,y,w,h,text,size=24,align="MiddleCenter",color=WHITE,bold=False,active=True):
    return node(name,x,y,w,h,[{"type":"Text","text":text,"fontSize":size,"alignment":align,"color":color,"bold":bold}],active=active)
def act(target,method,arg=None,component=None):
    a={"target":target,"method":method}
    if arg is not None: a["arg"]=arg
    if component: a["component"]=component
    return a
def button(name,x,y,w,h,text,actions,color=BLUE,size=24,extra=(),children=(),active=True):
    return node(name,x,y,w,h,[{"type":"Image","color":color},{"type":"Button","onClick":actions}]+list(extra),
                [label("Label",0,0,w-12,h-8,text,size,bold=True)]+list(children),active=active)
def panel(name,x,y,w,h,color=PANEL,children=(),comps=(),active=True,anchor=(0.5,0.5)):
    return node(name,x,y,w,h,[{"type":"Image","color":color}]+list(comps),children,active,anchor)

LOBBY="/Lobby"; PROFILE="/Profile"; ROSTER="/Characters"; ADS="/Ads"

def window(path_name,title,message,buttons,extra=(),w=720,h=440):
    me="/UI/"+path_name
    kids=[label("Title",0,h/2-50,w-120,60,title,34,bold=True,color=GOLD),
          label("Message",0,20,w-80,h-200,message,26)]
    n=len(buttons); bw=220
    for i,(text,actions,color) in enumerate(buttons):
        x=(i-(n-1)/2)*(bw+30)
        kids.append(button("Button%d"%i,x,-h/2+60,bw,70,text,actions+[act(me,"Hide")],color))
    kids.append(button("Close",w/2-36,h/2-36,52,52,"X",[act(me,"Hide")],RED,28))
    kids+=list(extra)
    return panel(path_name,0,0,w,h,DARK,kids,[{"type":"LobbyWindow"}],active=False)

def reward(name,title,message,op,amount):
    return window(name,title,message,[("받기 / Get",[act(PROFILE,op,amount,"PlayerData")],GREEN)])

# Name, type, Korean job name, unlock price in crystals; the base health and power the entries
# show are the character templates' own (scripts/gen_characters.py), so the roster tells the truth.
import sys; sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_characters
ROSTER_ROWS=[("Monk",9,"수도승",150),("Knight",0,"기사",0),("Mage",1,"마법사",30),("Archer",2,"궁수",30),
 ("Cleric",3,"성직자",50),("BombMan",4,"폭탄병",50),("Poet",5,"음유시인",80),("Summoner",6,"소환사",80),
 ("WeatherWoman",7,"기상술사",100),("Berserker",8,"광전사",120)]
def base_figures(name):
    return gen_characters.base_figures("Weather" if name=="WeatherWoman" else name)  # fullHp, attackPower
roster_spec=[(n,t,job,price)+base_figures(n) for n,t,job,price in ROSTER_ROWS]
COLORS={"Knight":[0.75,0.78,0.85,1],"Mage":[0.45,0.4,0.95,1],"Archer":[0.35,0.75,0.35,1],"Cleric":[0.98,0.92,0.6,1],
 "BombMan":[0.35,0.35,0.35,1],"Poet":[0.95,0.55,0.75,1],"Summoner":[0.6,0.3,0.7,1],"WeatherWoman":[0.4,0.8,0.95,1],
 "Berserker":[0.85,0.25,0.2,1],"Monk":[0.95,0.6,0.2,1]}

# A roster entry shows the kind's own picture (data/art, scripts/gen_art.py), large: the figure
# stands on the stage, its status panel to its right (clear of the buttons below), and a locked
# kind is darkened under a lock with its price. FIGURE is the picture's size in entry units (the
# entry is drawn at scale 2); its feet stand at FEET.
FIGURE=[2.0,2.4]; FEET=-0.7; FIGURE_Y=FEET+FIGURE[1]*(0.5-6/120)
def art_name(name): return ("weather" if name=="WeatherWoman" else name).lower()
def figure(sprite,order,color=WHITE,flip=False):
    return {"type":"SpriteRenderer","sprite":sprite,"size":FIGURE,"sortingOrder":order,"color":color,"flipX":flip}
entry_template={
 "name":"LobbyRosterEntry","layer":"Player","scale":[2,2,1],
 "components":[{"type":"LobbyCharacter","level":1},{"type":"Rigidbody2D","bodyType":1},{"type":"BoxCollider2D","size":[1,1.4],"isTrigger":True}],
 "children":[
  {"name":"Rig","components":[{"type":"Animator","controller":"character4d"},{"type":"CharacterRig","direction":[0,-1]}],
   "children":[{"name":v,"position":[0,FIGURE_Y,0],"components":[figure("knight_front",5)]} for v in ["Front","Back","Left","Right"]]},
  {"name":"Lock","children":[
    {"name":"Shade","position":[0,FIGURE_Y,0],"components":[figure("knight_front",15,[0.05,0.06,0.12,0.72])]},
    {"name":"Icon","position":[0,FIGURE_Y+0.1,0],"components":[{"type":"SpriteRenderer","sprite":"Lock","size":[0.75,0.9],"sortingOrder":20}]},
    {"name":"Price","position":[0,FEET-0.3,0],"scale":[0.01,0.01,1],
     "components":[{"type":"Canvas","renderMode":"WorldSpace","sortingOrder":6},rect(150,44),{"type":"Image","color":[0.08,0.1,0.16,0.9]}],
     "children":[node("Icon",-44,0,32,32,[{"type":"Image","sprite":"Crystal","color":WHITE,"raycastTarget":False}]),
                 label("Value",16,0,90,40,"0",28,"MiddleLeft",bold=True,color=[0.7,0.92,1,1])]}]},
  {"name":"UpgradeAd","position":[2.3,FIGURE_Y,0],"scale":[0.01,0.01,1],
   "components":[{"type":"Canvas","renderMode":"WorldSpace"},rect(240,150),{"type":"Image","color":[0.08,0.1,0.16,0.85]}],
   "children":[label("Status",0,0,230,142,"Lv1",26)]}
 ]}

def entry(i,row):
    name,t,job,price,hp,power=row
    art=art_name(name)
    views=[{"name":v,"edit":True,"components":[{"type":"SpriteRenderer","sprite":art+"_"+look,"flipX":v=="Left"}]}
           for v,look in [("Front","front"),("Back","back"),("Left","side"),("Right","side")]]
    lock={"name":"Lock","edit":True,"children":[
        {"name":"Shade","edit":True,"components":[{"type":"SpriteRenderer","sprite":art+"_front"}]},
        {"name":"Price","edit":True,"children":[{"name":"Value","edit":True,"components":[{"type":"Text","text":str(price)}]}]}]}
    return {"template":"LobbyRosterEntry","name":name,"position":[15*i-15,-1.5,0],
            "components":[{"type":"LobbyCharacter","characterType":name,"jobName":job,"value":price,"fullHp":hp,"power":power,
                           "lockCharacter":name!="Knight","speed":5.0}],
            "children":[{"name":"Rig","edit":True,"children":views},lock]}

row_template={"name":"LobbyAchievementRow","components":[rect(680,40),{"type":"Image","color":[0.26,0.3,0.42,1]},{"type":"Archievement"}],
 "children":[label("Label",-30,0,560,36,"",22,"MiddleLeft"),
             node("Check",300,0,34,34,[{"type":"Image","sprite":"Check","color":[1,1,1,1]}],active=False)]}

goals=[("firstWin","첫 승리 / First win"),("firstLose","첫 패배 / First loss"),("firstShare","첫 공유 / First share"),
 ("addFriend","친구 추가 / Add a friend"),("getGround100","땅 100칸 점령 / Claim 100 tiles"),("getGround1000","땅 1000칸 점령 / Claim 1000 tiles"),
 ("getGround10000","땅 10000칸 점령 / Claim 10000 tiles"),("win10","10승 / 10 wins"),("win100","100승 / 100 wins"),
 ("lose10","10패 / 10 losses"),("lose100","100패 / 100 losses"),("kill100Enemy","적 100마리 처치 / Defeat 100 enemies"),
 ("complete","모든 스테이지 클리어 / Clear every stage"),("completeSecond","두 번째 클리어 / Clear every stage twice")]
rows=[{"template":"LobbyAchievementRow","name":"Row%d"%i,"components":[{"type":"Archievement",g:True}],
       "children":[{"name":"Label","edit":True,"components":[{"type":"Text","text":t}]}]} for i,(g,t) in enumerate(goals)]

windows=[
 reward("FirstConnectionReward","첫 접속 보상","환영합니다! 크리스탈 100개를 드립니다.\nWelcome! Here are 100 crystals.","CrystalUp",100),
 reward("DailyConnectionReward","오늘의 접속 보상","오늘도 와주셨네요! 크리스탈 10개.\nDaily gift: 10 crystals.","CrystalUp",10),
 window("TutorialCanvas","튜토리얼","처음이신가요? 튜토리얼로 조작법을 익혀 보세요.\nNew here? Learn the controls in the tutorial.",
        [("튜토리얼 / Tutorial",[act(LOBBY,"GoToTutorial",None,"LobbyManager")],GREEN),("나중에 / Later",[],GREY)]),
 window("RequestReviewWindow","리뷰 부탁드려요","게임이 재미있으셨다면 리뷰를 남겨 주세요!\nEnjoying the game? Please leave a review!",
        [("리뷰 쓰기 / Review",[act(PROFILE,"GoToReview",None,"PlayerData")],GREEN),("그만 보기 / Don't ask",[act(PROFILE,"DonotShowReviewRequest",None,"PlayerData")],GREY)]),
 window("NickNameWindow","닉네임","사용할 닉네임을 입력하세요.\nChoose your nickname.",
        [("확인 / OK",[act(PROFILE,"SetNickName",None,"PlayerData")],GREEN)],
        [node("NickNameInput",0,-40,460,64,[{"type":"Image","color":[1,1,1,0.95]},{"type":"InputField","placeholder":"NickName","characterLimit":12}])]),
 reward("FirstWinBonus","첫 승리 보너스","첫 승리를 축하합니다! 크리스탈 30개.\nFirst win! 30 crystals.","CrystalUp",30),
 reward("TenWinBonus","10승 보너스","10승 달성! 크리스탈 50개.\nTen wins! 50 crystals.","CrystalUp",50),
 window("ShareRequest","친구에게 공유하기","친구를 초대하고 크리스탈을 받으세요!\nInvite a friend and get crystals!",
        [("공유 / Share",[act(LOBBY,"ShareURL",None,"LobbyManager")],GREEN)]),
 reward("FirstLoseWindow","첫 패배","괜찮아요, 다음엔 이길 거예요! 코인 20개.\nChin up! 20 coins.","CoinlUp",20),
 reward("TenLoseWindow","10패","포기하지 마세요! 코인 50개.\nKeep going! 50 coins.","CoinlUp",50),
 reward("HundredLoseWindow","100패","끈기의 상징! 크리스탈 100개.\nTrue grit! 100 crystals.","CrystalUp",100),
 reward("HundredWinWindow","100승","전설의 탄생! 크리스탈 100개.\nA legend! 100 crystals.","CrystalUp",100),
 reward("HundredKillWindow","적 100마리 처치","사냥꾼이시군요! 크리스탈 50개.\n100 enemies defeated! 50 crystals.","CrystalUp",50),
 reward("Ground100Window","땅 100칸","땅 100칸을 점령했습니다! 코인 20개.\n100 tiles claimed! 20 coins.","CoinlUp",20),
 reward("Ground1000Window","땅 1000칸","땅 1000칸을 점령했습니다! 크리스탈 30개.\n1000 tiles claimed! 30 crystals.","CrystalUp",30),
 reward("Ground10000Window","땅 10000칸","땅 10000칸을 점령했습니다! 크리스탈 100개.\n10000 tiles claimed! 100 crystals.","CrystalUp",100),
 reward("PlaythroughWindow","모든 스테이지 클리어","모든 스테이지를 클리어했습니다! 크리스탈 100개.\nEvery stage cleared! 100 crystals.","CrystalUp",100),
 reward("Playthrough2Window","두 번째 클리어","두 번째 클리어! 크리스탈 200개.\nCleared twice! 200 crystals.","CrystalUp",200),
 window("BotOffer","상대를 찾는 중 / No one yet","아직 아무도 오지 않았습니다. 컴퓨터 플레이어로 빈자리를 채울까요?\nNobody has joined yet. Fill the empty seats with computer players?",
        [("채우기 / Fill",[act(LOBBY,"FillWithBots",None,"LobbyManager")],GREEN),("기다리기 / Wait",[],GREY)]),
 reward("ThanksToShare","공유 감사합니다","공유해 주셔서 감사합니다! 크리스탈 10개.\nThanks for sharing! 10 crystals.","CrystalUp",10),
]

OPT="/UI/Options"
def slider(name,x,y,w,h,method):
    return node(name,x,y,w,h,[{"type":"Image","color":[0.2,0.24,0.36,1]},
        {"type":"Slider","minValue":0,"maxValue":100,"value":100,"wholeNumbers":True,"onValueChanged":[act(LOBBY,method,None,"GameSettings")]}])
def toggle(name,x,y,text,actions):
    return node(name,x,y,330,56,[{"type":"Image","color":PANEL},{"type":"Toggle","graphic":"@/Check","onValueChanged":actions}],
       [label("Label",30,0,250,50,text,22,"MiddleLeft"),node("Check",-135,0,36,36,[{"type":"Image","sprite":"Check","color":GREEN}],active=False)])
# The controls line shows the bound keys (the settings rewrite it); these are the defaults.
CONTROLS=("이동 W A S D/방향키 · 공격 J · 대시 K · 스킬 L · 뒤로 Esc · 전체 화면 F11\n"
          "Move W A S D/arrows · Attack J (or click the field) · Dash K · Skill L · Back Esc · Full screen F11")
options=panel("Options",0,0,760,680,DARK,[
  label("Title",0,295,600,60,"옵션 / Options",34,bold=True,color=GOLD),
  node("Mute",-175,215,330,56,[{"type":"Image","color":PANEL},{"type":"Toggle","graphic":"@/Check","onValueChanged":[act(PROFILE,"Mute",None,"PlayerData")]}],
       [label("Label",30,0,250,50,"음소거 / Mute",22,"MiddleLeft"),node("Check",-135,0,36,36,[{"type":"Image","sprite":"Check","color":GREEN}],active=False)]),
  button("NickName",175,215,330,56,"닉네임 / Nickname",[act("/UI/NickNameWindow","Show")],BLUE,22),
  label("MusicLabel",-230,140,260,44,"음악 / Music",22,"MiddleLeft"),
  slider("Music",90,140,400,30,"SetMusicVolume"),
  label("EffectLabel",-230,80,260,44,"효과음 / Effects",22,"MiddleLeft"),
  slider("Effect",90,80,400,30,"SetEffectVolume"),
  toggle("FullScreen",-175,10,"전체 화면 / Full screen",[act(LOBBY,"SetFullScreen",None,"GameSettings")]),
  toggle("AutoFill",175,10,"컴퓨터로 채우기 / Auto-fill",[act(LOBBY,"SetAutoFillBots",None,"GameSettings")]),
  button("Language",-175,-60,330,56,"언어 / Language",[act(LOBBY,"NextLanguage",None,"GameSettings")],BLUE,20),
  button("StickSide",175,-60,330,56,"스틱: 왼쪽 / Stick: left",[act(LOBBY,"NextStickSide",None,"GameSettings")],BLUE,20),
  button("SeeEnemy",0,-130,680,60,"",[act(PROFILE,"OnClickSeeEnemy",None,"PlayerData")],PURPLE,22),
  label("Controls",0,-215,740,76,CONTROLS,16),
  button("Keys",0,-288,360,52,"키 바꾸기 / Change keys",[act("/UI/Keys","Show")],BLUE,22),
  button("Close",344,304,52,52,"X",[act(OPT,"Hide")],RED,28),
 ],[{"type":"LobbyWindow"}],active=False)

# The keys window, over the options window: click an action, then press its new key.
KEYS="/UI/Keys"
KEY_ROWS=[("위로 / Move up","W"),("왼쪽 / Move left","A"),("아래로 / Move down","S"),("오른쪽 / Move right","D"),
          ("공격 / Attack","J"),("대시 / Dash","K"),("스킬 / Skill","L"),("뒤로 / Back","Esc")]
def key_row(i):
    text,key=KEY_ROWS[i]
    return button("Key%d"%i,-175 if i<4 else 175,190-70*(i%4),330,56,text+"   "+key,[act(LOBBY,"Rebind",i,"GameSettings")],PANEL,20)
# As large as the options window and opaque, so nothing of it shows through.
keys_window=panel("Keys",0,0,760,680,[0.12,0.14,0.22,1],[
  label("Title",0,295,600,60,"키 설정 / Keys",34,bold=True,color=GOLD),
  button("Close",344,304,52,52,"X",[act(KEYS,"Hide")],RED,28),
  label("Hint",0,245,720,36,"바꿀 동작을 누르고 새 키를 누르세요 / Click an action, then press its new key",19,color=[0.8,0.9,1,1]),
  ]+[key_row(i) for i in range(8)]+[
  label("Status",0,-80,720,50,"",20,color=GOLD),
  label("Note",0,-130,720,30,"방향키는 항상 이동, Esc는 항상 뒤로 / The arrows always move, Esc always goes back",16,color=[0.7,0.75,0.85,1]),
  button("Defaults",-130,-260,240,60,"기본값 / Defaults",[act(LOBBY,"ResetKeys",None,"GameSettings")],GREY,22),
  button("Done",130,-260,240,60,"닫기 / Close",[act(KEYS,"Hide")],GREEN,22),
 ],[{"type":"LobbyWindow"}],active=False)

# On the lobby object, which is always active, so the settings apply as the lobby starts.
settings_component={"type":"GameSettings","musicSlider":OPT+"/Music","effectSlider":OPT+"/Effect",
    "fullScreenToggle":OPT+"/FullScreen","autoFillToggle":OPT+"/AutoFill","languageLabel":OPT+"/Language/Label",
    "controlsLabel":OPT+"/Controls","keysWindow":KEYS,"keyLabels":[KEYS+"/Key%d/Label"%i for i in range(8)],
    "keysStatus":KEYS+"/Status","stickSideLabel":OPT+"/StickSide/Label"}

wait=panel("WaitPlayer",0,0,760,480,DARK,[
  label("Title",0,190,600,60,"플레이어 대기중 / Waiting for players",32,bold=True,color=GOLD),
  label("CountCaption",-120,110,300,60,"접속 인원 / Players",26,"MiddleRight"),
  label("Count",110,110,120,60,"0",40,bold=True),
  label("Names",0,20,700,100,"",24),
  button("Start",-130,-170,220,76,"시작 / Start",[act(LOBBY,"LoadLevel",None,"LobbyManager")],GREEN),
  button("Cancel",130,-170,220,76,"취소 / Cancel",[act(LOBBY,"LeaveRoom",None,"LobbyManager")],RED),
  button("TurnToPublic",0,-80,420,60,"공개방으로 전환 / Make public",[act(LOBBY,"TurnToPublicRoom",None,"LobbyManager"),act("/UI/WaitPlayer/TurnToPublic","Hide")],PURPLE,22,
         extra=[{"type":"LobbyWindow"}]),
 ],[{"type":"WaitPlayer","currentPlayerCountText":"@/Count","turnToPublicButton":"@/TurnToPublic"}],active=False)

achievements=panel("Achievements",0,0,760,760,DARK,[
  label("Title",0,345,600,56,"업적 / Achievements",32,bold=True,color=GOLD),
  button("Close",344,344,52,52,"X",[act("/UI/Achievements","Hide")],RED,28),
  node("Rows",0,-25,700,680,[{"type":"LayoutGroup","direction":"Vertical","spacing":7,"paddingTop":4}],rows),
 ],[{"type":"LobbyWindow"}],active=False)

# The social windows: the chat manager's friend window (its first child holds it), the chat
# window, the invitation, the message box and the add-back prompt; the ranking window.
CHAT="/UI/Chat"
def field(name,x,y,w,h,placeholder,limit=0):
    f={"type":"InputField","placeholder":placeholder}
    if limit: f["characterLimit"]=limit
    return node(name,x,y,w,h,[{"type":"Image","color":[1,1,1,0.95]},f])
def chat_act(method,arg=None): return act(CHAT,method,arg,"ChatManager")
friend_window=panel("Friend",0,0,640,660,DARK,[
  label("Title",0,290,500,56,"친구 / Friends",32,bold=True,color=GOLD),
  button("Close",284,294,52,52,"X",[act(CHAT+"/FriendCanvas/Friend","Hide")],RED,28),
  label("MyIdCaption",-150,240,200,40,"내 ID / My ID",22,"MiddleRight"),
  label("MyId",40,240,160,40,"",26,"MiddleLeft",bold=True,color=GOLD),
  label("Info",0,205,560,30,"",18,color=[0.8,0.9,1,1]),
  node("Viewport",0,20,560,330,[{"type":"Image","color":[0.08,0.1,0.16,0.6]}],[
    {"name":"List","position":[0,165,0],"components":[{"type":"RectLayout","anchorMin":[0.5,0.5],"anchorMax":[0.5,0.5],
      "pivot":[0.5,1],"sizeDelta":[540,0]},{"type":"LayoutGroup","direction":"Vertical","spacing":6}]}]),
  field("AddInput",-130,-190,260,56,"친구 ID / Friend ID",5),
  button("Add",110,-190,180,56,"추가 / Add",[chat_act("AddFriend")],GREEN,22),
  field("DeleteInput",-130,-255,260,56,"친구 ID / Friend ID",5),
  button("Delete",110,-255,180,56,"삭제 / Delete",[chat_act("DeleteFriend")],RED,22),
  button("Check",0,-310,300,44,"친구 확인 / Check friends",[act(LOBBY,"CheckAllFriends",None,"LobbyManager")],BLUE,18),
 ],[{"type":"LobbyWindow"}],active=False)
chat_window=panel("ChatWindow",0,0,700,560,DARK,[
  label("To",0,240,560,50,"",28,bold=True,color=GOLD),
  button("Close",314,244,52,52,"X",[act(CHAT+"/ChatWindow","Hide")],RED,28),
  node("Log",0,20,640,360,[{"type":"Image","color":[0.08,0.1,0.16,0.8]}],
       [label("Text",0,0,620,340,"",22,"LowerLeft")]),
  field("ChatInput",-90,-220,460,60,"메시지 / Message",60),
  button("Send",250,-220,150,60,"보내기 / Send",[chat_act("SendChat")],GREEN,20),
 ],[{"type":"LobbyWindow"}],active=False)
invite_window=panel("SendInvite",0,0,640,320,DARK,[
  label("Title",0,110,560,50,"초대 / Invitation",30,bold=True,color=GOLD),
  label("InviteMessage",0,30,580,80,"",26),
  button("Accept",-130,-100,220,70,"수락 / Accept",[chat_act("AcceptInvite")],GREEN),
  button("Decline",130,-100,220,70,"거절 / Decline",[chat_act("RejectInvite")],RED),
 ],active=False)
chat_description=panel("Description",0,-250,760,80,[0.08,0.1,0.16,0.92],[label("Text",0,0,740,70,"",24,color=[1,0.85,0.5,1])],
  [{"type":"ChatDescription","description":"@/Text"}],active=False)
auto_add=panel("AutoAddFriend",400,-320,420,120,[0.2,0.24,0.36,0.96],[
  label("Text",0,25,400,50,"",22),
  button("Add",0,-30,200,50,"추가 / Add",[act(CHAT+"/AutoAddFriend","AddFriend",None,"AutoAddFriend")],GREEN,20)],
  [{"type":"AutoAddFriend","textWindow":"@/Text"}],active=False)
chat=node("Chat",0,0,1280,800,[{"type":"ChatManager","data":PROFILE,"addIdText":"@/FriendCanvas/Friend/AddInput",
   "deleteInputField":"@/FriendCanvas/Friend/DeleteInput","infoText":"@/FriendCanvas/Friend/Info","myId":"@/FriendCanvas/Friend/MyId",
   "friendTemplate":"Friend","friendParentObject":"@/FriendCanvas/Friend/Viewport/List","sendInvite":"@/SendInvite",
   "chatWindow":"@/ChatWindow","chatInput":"@/ChatWindow/ChatInput","chatText":"@/ChatWindow/Log/Text",
   "sendChatNickName":"@/ChatWindow/To","description":"@/Description","autoAddFriend":"@/AutoAddFriend"}],
  [node("FriendCanvas",0,0,1280,800,children=[friend_window]),chat_window,invite_window,chat_description,auto_add])

friend_template={"name":"Friend","components":[rect(540,86),{"type":"Image","color":[0.55,0.57,0.62,1]},
   {"type":"Friend","statusText":"@/Status","image":".","offline":[0.55,0.57,0.62,1]}],
 "children":[label("Status",-110,0,300,80,"",22,"MiddleLeft",color=[0.08,0.1,0.16,1]),
             button("Invite",110,0,100,64,"초대\nInvite",[act(".","SendInvite",None,"Friend")],GREEN,18),
             button("Chat",215,0,96,64,"채팅\nChat",[act(".","ChatInit",None,"Friend")],BLUE,18)]}

RANKING_ROWS=10
ranking_window=panel("Ranking",0,0,640,700,DARK,[
  label("Title",0,310,500,56,"랭킹 / Ranking",32,bold=True,color=GOLD),
  button("Close",284,314,52,52,"X",[act("/UI/Ranking","Hide")],RED,28),
  node("List",0,20,560,520,[{"type":"LayoutGroup","direction":"Vertical","spacing":4}],
       [label("Row%d"%(i+1),0,0,540,46,"",24,"MiddleLeft",color=GOLD if i<3 else WHITE) for i in range(RANKING_ROWS)]),
  label("MyCaption",-200,-280,160,50,"내 순위 / Me",22,"MiddleRight"),
  label("MyRank",-90,-280,60,50,"-",28,bold=True,color=GOLD),
  label("MyRow",120,-280,340,50,"",24,"MiddleLeft"),
 ],[{"type":"LobbyWindow"},{"type":"RankingOpen","ranking":PROFILE}],active=False)
ranking_button=button("RankingButton",-555,290,150,56,"랭킹 / Rank",[act("/UI/Ranking","Show")],[0.85,0.45,0.2,1],20,
  children=[label("Points",95,0,60,40,"0",24,"MiddleLeft",bold=True,color=GOLD)])
ranking_component={"type":"GetRankingRealTimeDatabase","rankingCanvas":"/UI/Ranking","rankingObject":"/UI/Ranking/List",
  "rankings":["/UI/Ranking/List/Row%d"%(i+1) for i in range(RANKING_ROWS)],"myranking":"/UI/Ranking/MyRank",
  "myrankingText":"/UI/Ranking/MyRow","rankingPointText":"/UI/RankingButton/Points"}

def currency(name,x,icon,color):
    return panel(name,x,365,200,54,[0.08,0.1,0.16,0.85],[
        node("Icon",-72,0,40,40,[{"type":"Image","sprite":icon,"color":color}]),
        label("Value",20,0,130,48,"0",28,"MiddleLeft",bold=True)])

ui_children=[
  currency("Crystal",-520,"Crystal",[0.55,0.85,1,1]),
  currency("Coin",-300,"Coin",GOLD),
  label("NickName",-40,365,260,50,"",26,"MiddleLeft",bold=True),
  button("OptionsButton",580,365,100,60,"설정\nOptions",[act("/UI/Options","Show")],GREY,17),
  button("AchievementsButton",470,365,110,60,"업적\nAwards",[act("/UI/Achievements","Show")],PURPLE,17),
  button("FriendsButton",350,365,120,60,"친구\nFriends",[chat_act("OpenFriendWindow")],BLUE,17,extra=[{"type":"AddFriendButton"}]),
  ranking_button,
  button("ShareButton",190,365,180,60,"Share\n(Get Crystal)",[act(LOBBY,"ShareURL",None,"LobbyManager")],GREEN,18),
  label("Job",0,270,500,70,"",44,bold=True,color=GOLD),
  button("Left",-596,20,72,120,"◀",[act(ROSTER,"MoveToRight",None,"CharacterSelectLobby")],[0.2,0.24,0.36,0.8],40),
  button("Right",596,20,72,120,"▶",[act(ROSTER,"MoveToLeft",None,"CharacterSelectLobby")],[0.2,0.24,0.36,0.8],40),
  button("Join",0,-300,320,96,"게임 참가 / Play",[act(LOBBY,"Connect",None,"LobbyManager")],GREEN,30),
  node("Unlock",0,-300,320,96,[{"type":"Image","color":GOLD},{"type":"Button","onClick":[act("/UI/Unlock","Unlock",None,"UnLock")]},
         {"type":"UnLock","lobby":ROSTER,"descText":"/UI/Message","crystalText":"/UI/Crystal/Value"}],
       [label("Label",0,18,300,44,"잠금 해제 / Unlock",26,bold=True),
        node("Price",0,-22,160,36,[],[node("Icon",-30,0,30,30,[{"type":"Image","sprite":"Crystal","color":WHITE,"raycastTarget":False}]),
                                      label("Value",22,0,90,36,"0",26,"MiddleLeft",bold=True,color=[0.12,0.16,0.3,1])])],active=False),
  button("Tutorial",-360,-300,220,80,"튜토리얼\nTutorial",[act(LOBBY,"GoToTutorial",None,"LobbyManager")],BLUE,22),
  button("LevelUp",-330,-190,260,70,"레벨업 (코인 10)\nLevel up (10 coins)",[act(ROSTER,"LevelUPSelected",None,"CharacterSelectLobby")],BLUE,18),
  button("AdLevelUp",330,-190,260,70,"광고 보고 레벨업\nWatch ad: level up",[act(ADS,"ShowRewardAD",2,"AdController")],PURPLE,18),
  button("AdCrystal",360,-300,220,80,"광고 보고 크리스탈\nWatch ad: +10",[act(ADS,"ShowRewardAD",1,"AdController")],PURPLE,18,
         children=[label("Remain",90,30,40,30,"10",20,color=GOLD)]),
  button("AttackSpeed",0,-190,300,70,"공격 속도 +1 (크리스탈 10)\nAttack speed (10 crystals)",[act(ROSTER,"AttackSpeedUP",None,"CharacterSelectLobby")],[0.85,0.45,0.2,1],18,
         extra=[{"type":"AttacSpeedUp"}]),
  label("Connecting",0,-120,700,44,"",26,color=[0.8,0.9,1,1]),
  label("ConnectionInfo",0,-375,900,36,"",22,color=[0.85,0.88,0.95,1]),
  label("Message",0,150,700,60,"",30,bold=True,color=[1,0.5,0.45,1],active=False),
  wait, options, keys_window, achievements,
]+windows+[ranking_window,chat]

scene={"name":"SelectCharacter","objects":[
 {"name":"Profile","components":[{"type":"GetDayInfo"},ranking_component,{"type":"PlayerData","characterIndex":0,"characterLevel":1,
   "crystalText":"/UI/Crystal/Value","coinText":"/UI/Coin/Value","nickNameText":"/UI/NickNameWindow/NickNameInput",
   "seeEnemyText":"/UI/Options/SeeEnemy/Label","characterParent":ROSTER,
   "firstConnectionReward":"/UI/FirstConnectionReward","dailyConnectionReward":"/UI/DailyConnectionReward",
   "tutorialCanvas":"/UI/TutorialCanvas","requestReviewWindow":"/UI/RequestReviewWindow","nickNameWindow":"/UI/NickNameWindow",
   "firstWinBonus":"/UI/FirstWinBonus","tenWinBonus":"/UI/TenWinBonus","shareRequest":"/UI/ShareRequest",
   "firstLoseWindow":"/UI/FirstLoseWindow","hundredLoseWindow":"/UI/HundredLoseWindow","hundredWinWindow":"/UI/HundredWinWindow",
   "hundredKillWindow":"/UI/HundredKillWindow","tenLoseWindow":"/UI/TenLoseWindow","ground100Window":"/UI/Ground100Window",
   "ground1000Window":"/UI/Ground1000Window","ground10000Window":"/UI/Ground10000Window",
   "playthroughWindow":"/UI/PlaythroughWindow","playthrough2Window":"/UI/Playthrough2Window"}]},
 {"name":"Main Camera","tag":"MainCamera","position":[0,0,-10],"components":[{"type":"Camera","orthographicSize":12.5,"backgroundColor":[0.16,0.22,0.36,1]}]},
 {"name":"GameManager","components":[{"type":"GameManager","data":PROFILE}]},
 {"name":"Stage","position":[0,-4.6,0],"components":[{"type":"SpriteRenderer","sprite":"LobbyStage","size":[42,3],"color":[0.3,0.36,0.5,1],"sortingOrder":-5}]},
 {"name":"Characters","components":[{"type":"SelectCharacter"},{"type":"CharacterSelectLobby","data":PROFILE,"joinButton":"/UI/Join","unLockButton":"/UI/Unlock","unlockPriceText":"/UI/Unlock/Price/Value",
   "jobText":"/UI/Job","coinText":"/UI/Coin/Value","crystalText":"/UI/Crystal/Value","descText":"/UI/Message"}],
  "children":[entry(i,s) for i,s in enumerate(roster_spec)]},
 {"name":"UI","components":[{"type":"Canvas","sortingOrder":0},rect(1280,800)],"children":ui_children},
 {"name":"Lobby","components":[{"type":"LobbyManager","gameVersion":"1","joinButton":"/UI/Join","gameStart":"/UI/WaitPlayer/Start",
   "connectionInfoText":"/UI/ConnectionInfo","desc":"/UI/Connecting","nicknameText":"/UI/NickName",
   "connectedPlayerName":"/UI/WaitPlayer/Names","shareText":"/UI/ShareButton/Label","inputField":"/UI/NickNameWindow/NickNameInput",
   "characterCanvas":ROSTER,"friendParentObject":CHAT+"/FriendCanvas/Friend/Viewport/List","friendTemplate":"Friend","data":PROFILE,
   "waitPlayer":"/UI/WaitPlayer","optionCanvas":"/UI/Options","thanskToShare":"/UI/ThanksToShare",
   "needDisable":["/UI/BotOffer","/UI/NickNameWindow","/UI/Achievements",CHAT+"/ChatWindow",CHAT+"/SendInvite",CHAT+"/FriendCanvas/Friend","/UI/Ranking","/UI/Keys","/UI/Options","/UI/ThanksToShare","/UI/ShareRequest",
                  "/UI/RequestReviewWindow","/UI/TutorialCanvas","/UI/DailyConnectionReward","/UI/FirstConnectionReward"],
   "fixedFriendIds":["k1v2n","q7x3m"],"botOffer":"/UI/BotOffer","botOfferDelay":3.0,"storeUrl":"https://kelvane.example/store"},
   {"type":"LoadMusic","sound":0},settings_component]},
 {"name":"Ads","components":[{"type":"AdController","data":PROFILE,"remainTodaysCrystalAdText":"/UI/AdCrystal/Remain","characterCanvas":ROSTER}]},
]}

start={"name":"Start","objects":[
 {"template":"ObjectPooler"},
 {"template":"AudioManager"},
 {"name":"MyNetworkPool","components":[{"type":"DDOL"},{"type":"MyNetworkPool","templates":[
   "Knight","Mage","Archer","Cleric","BombMan","Poet","Summoner","Weather","Berserker","Monk",
   "Slash","ClericSlash","MonkAttack","BerserkerAttack","BerserkerSkill","Arrow","Fireball","SkillArrow","Note","HealStream",
   "Trap","MeteoTarget","ThunderTarget","BombExplosion","Whirlwind","MohawkBat","Box","Chest","AllGround","Star",
   "DoubleGroundCount","Meat","EnemyWolf","EnemyExplosion"]}]},
 {"name":"Main Camera","tag":"MainCamera","position":[0,0,-10],"components":[{"type":"Camera","orthographicSize":5,"backgroundColor":[0.1,0.12,0.2,1]}]},
 {"name":"UI","components":[{"type":"Canvas"},rect(1280,800)],"children":[
   label("Title",0,150,900,140,"KELVANE",96,bold=True,color=GOLD),
   label("Subtitle",0,50,900,50,"땅따먹기 대작전",32,color=[0.85,0.9,1,1]),
   node("Chest",0,-170,150,130,[{"type":"Image","sprite":"Chest","color":[0.8,0.55,0.25,1]}]),
   node("Slider",0,-300,1180,28,[{"type":"Image","color":[0.2,0.24,0.36,1]},{"type":"Slider","value":0,"interactable":False}]),
   label("KelvaneText",-700,-360,220,44,"Loading...",24,color=WHITE),
 ]},
 {"name":"LevelLoader","components":[{"type":"LevelLoader","slider":"/UI/Slider","kelvaneText":"/UI/KelvaneText","chest":"/UI/Chest","openChest":"ChestOpen"}]},
]}

def fmt(o,ind=0):
    one=json.dumps(o,ensure_ascii=False)
    if len(one)+ind<=118 or not isinstance(o,(dict,list)): return one
    if isinstance(o,list) and all(not isinstance(v,(dict,list)) for v in o): return one
    pad=" "*(ind+2)
    if isinstance(o,dict):
        items=[pad+json.dumps(k,ensure_ascii=False)+": "+fmt(v,ind+2) for k,v in o.items()]
        return "{\n"+",\n".join(items)+"\n"+" "*ind+"}"
    return "[\n"+",\n".join(pad+fmt(v,ind+2) for v in o)+"\n"+" "*ind+"]"
def dump(path,obj):
    with open(path,'w') as f:
        f.write(fmt(obj)+"\n")
dump(DATA+"/scenes/SelectCharacter.json",scene)
dump(DATA+"/scenes/Start.json",start)
dump(DATA+"/templates/LobbyRosterEntry.json",entry_template)
dump(DATA+"/templates/LobbyAchievementRow.json",row_template)
dump(DATA+"/templates/Friend.json",friend_template)
